#pragma once
// The page behind every menu of option cards: a top bar with a back button (and a home
// button unless the back route is the home route), a divider, and the cards two per row, the rows
// sharing the height (80 to 200 each) and centred as a block.
//
// Navigation belongs to the router: the back button runs what `setVolver` gives (the
// router's way back), and the page says where to go with its signal. Card taps run the
// card's own action.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace qx {

struct MenuCard {
    QString titulo;               // bold first line
    QString subtitulo;            // second line, up to two lines
    QIcon icono;                  // drawn in `color` inside the coloured square
    QColor color;                 // symbol colour; at 13 % the square's
    std::function<void()> onTap;  // what a tap on the card does
};

class MenuScreen : public QWidget {
    Q_OBJECT
public:
    // `rutaInicio`: the home page's path, which the home button goes to.
    MenuScreen(QString titulo, QList<MenuCard> cards, QString rutaVolver, QString rutaInicio,
               QWidget *parent = nullptr);

    QString titulo() const { return titulo_; }
    QString rutaVolver() const { return rutaVolver_; }
    const QList<MenuCard> &cards() const { return cards_; }

    // What the back button does. Without it the back button goes to `rutaVolver`.
    void setVolver(std::function<void()> volver) { volver_ = std::move(volver); }

    // The grid's geometry for `cards` cards in `altoDisponible` pixels (after margins).
    static int filas(int cards) { return (cards + 1) / 2; }
    static int altoFila(int cards, int altoDisponible);
    static constexpr int separacion = 14;
    static constexpr int margen = 20;

Q_SIGNALS:
    // Go to a path (the home route, or the back route).
    void navegar(const QString &ruta);

private:
    void atras();

    QString titulo_;
    QList<MenuCard> cards_;
    QString rutaVolver_;
    QString rutaInicio_;
    std::function<void()> volver_;
};

}  // namespace qx
