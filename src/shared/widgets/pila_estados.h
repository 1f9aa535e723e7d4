#pragma once
// The faces of a page that shows a list it loads, one at a time: a spinner while the list
// loads, the failure («Error: …», centred, in the look's error colour), the page's own
// empty view when the list has no rows, and the list. A page builds its empty view and its
// list, hands them over, and shows the face of each state of its stream.

#include <QStackedWidget>

class QLabel;

namespace qx {

class PilaEstados : public QStackedWidget {
    Q_OBJECT
public:
    enum class Estado { cargando, error, vacio, lista };

    // Takes `vacio` and `lista` as its own; shows the spinner.
    PilaEstados(QWidget *vacio, QWidget *lista, QWidget *parent = nullptr);

    Estado estado() const { return estado_; }
    // The failure's line, for its object name and its text.
    QLabel *etiquetaError() const { return error_; }

    void mostrarCargando();
    // Shows «Error: `detalle`».
    void mostrarError(const QString &detalle);
    void mostrarVacio();
    void mostrarLista();

private:
    void mostrar(Estado estado);

    Estado estado_ = Estado::cargando;
    QLabel *error_;
};

}  // namespace qx
