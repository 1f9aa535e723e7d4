#pragma once
// A long list of cards inside a scroll area that holds only the cards near what the area
// shows: the rows above and below are space of their height, and a card is made when its
// row comes within a few rows of the screen and dropped when it leaves. Memory stays flat
// however far the list is scrolled. Each row's height is measured when its card is made;
// rows not yet made count with the height the others had.

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QScrollArea;

namespace qx {

class ListaTarjetas : public QWidget {
    Q_OBJECT
public:
    // Makes the card of row `fila` as a child of `padre`.
    using Fabrica = std::function<QWidget *(int fila, QWidget *padre)>;
    // Rows made beyond each edge of what the area shows.
    static constexpr int kFilasDeMargen = 3;

    // `area` is the scroll area this list lies in (at any depth).
    ListaTarjetas(QScrollArea *area, Fabrica fabrica, QWidget *parent);

    void fijarEspaciado(int px);
    // No rows; the cards shown are freed once the event that may come from one ends.
    void vaciar();
    // `n` rows: more than before adds them at the end; fewer starts again.
    void fijarFilas(int n);
    int filas() const { return int(altos_.size()); }
    // The cards made, in their rows' order.
    std::vector<QWidget *> tarjetas() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // Makes the cards of the rows near the screen, drops the others and places them.
    void actualizar();
    // Makes and drops the cards of the window once; whether a new height was measured.
    bool hacerVentana();
    void soltar(QWidget *tarjeta);
    int altoDe(QWidget *tarjeta) const;
    int altoEstimado() const;
    void recalcularPosiciones();
    // The row at height `y` (clamped to the rows there are).
    int filaEn(int y) const;

    QScrollArea *area_;
    Fabrica fabrica_;
    int espaciado_ = 8;
    std::vector<int> altos_;    // 0: not measured yet
    std::vector<int> inicios_;  // the top of each row, and the end after the last
    std::map<int, QWidget *> hechas_;
    int altoMedido_ = 0;  // the last height measured, for the rows not made yet
    bool actualizando_ = false;
};

}  // namespace qx
