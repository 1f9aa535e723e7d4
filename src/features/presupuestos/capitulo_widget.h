#pragma once
// One chapter of the budget editor: the card with its number, editable title, total,
// price-edit toggle, delete button and, when expanded, one row per item and "Añadir
// partida". In invoicing mode it carries the chapter's three-state tick and a tick per
// row. The card changes no data: every action goes back to the editor through Acciones.
//
// The price-edit mode belongs to the card: entering it gives every item that is not
// invoiced a price field; leaving it reads them all (a field that does not read is
// marked and the mode stays on) and hands the chapter's new items back.

#include "features/presupuestos/reglas_presupuesto.h"
#include "shared/models/presupuesto_capitulado.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

// The chapter's tick: empty, partly (a dash) or fully ticked.
class CheckboxCapitulo : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckboxCapitulo(QWidget *parent = nullptr);
    void setMarca(presupuestos::MarcaCapitulo marca);
    presupuestos::MarcaCapitulo marca() const { return marca_; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    presupuestos::MarcaCapitulo marca_ = presupuestos::MarcaCapitulo::ninguna;
};

class CapituloWidget : public QFrame {
    Q_OBJECT
public:
    struct Acciones {
        std::function<void()> alternarExpandido;
        std::function<void(QString)> titulo;
        std::function<void()> borrar;
        std::function<void()> nuevaPartida;
        std::function<void(Partida)> editarPartida;
        std::function<void(std::string)> borrarPartida;
        std::function<void()> alternarSeleccion;
        std::function<void(std::string)> alternarPartida;
        std::function<void(std::vector<Partida>)> precios;
    };
    struct Vista {
        Capitulo capitulo;
        int numero = 1;
        bool expandido = true;
        bool facturacion = false;
        std::set<std::string> seleccion;
    };

    CapituloWidget(Acciones acciones, QWidget *parent = nullptr);

    // Draws `vista`; typed prices of the price-edit mode are kept.
    void mostrar(const Vista &vista);

    bool edicionPrecios() const { return edicion_; }
    void entrarEdicion();
    // Leaves the mode when every field reads; false (fields marked) otherwise.
    bool guardarEdicion();
    QLineEdit *campoPrecio(const std::string &partidaId) const;
    const std::string &capituloId() const { return vista_.capitulo.id; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *construirCabecera();
    void pintarCabecera();
    void pintarCuerpo();
    QWidget *fila(const Partida &p);
    QWidget *columnaTexto(const Partida &p, QWidget *padre);
    QWidget *columnaDerecha(const Partida &p, QWidget *padre);
    void soltarCampos();

    Acciones acciones_;
    Vista vista_;
    bool edicion_ = false;
    std::map<std::string, QPointer<QLineEdit>> precios_;
    QWidget *cabecera_ = nullptr;
    CheckboxCapitulo *check_ = nullptr;
    QLabel *numero_ = nullptr;
    QLineEdit *titulo_ = nullptr;
    QLabel *total_ = nullptr;
    QPushButton *lapiz_ = nullptr;
    QPushButton *borrar_ = nullptr;
    QLabel *flecha_ = nullptr;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *raiz_ = nullptr;
};

}  // namespace qx
