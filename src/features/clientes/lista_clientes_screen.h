#pragma once
// "/clientes/lista": the company's active clients and suppliers under two tabs with
// their counts, a search over the shared search text, a card per record that opens its
// file, and a floating button for a new client or supplier. With an empty search the
// clients tab shows the first 20 by name and a footer inviting a search.

#include "sesion/contexto_app.h"
#include "shared/repositories/estado_clientes.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace qx {

class ListaClientesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPrimeros = 20;

    explicit ListaClientesScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~ListaClientesScreen() override;

    QTabBar *pestanas() const { return tabs_; }
    QLineEdit *busqueda() const { return busqueda_; }
    QPushButton *botonNuevo() const { return nuevo_; }
    bool enProveedores() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void construirCabecera(QVBoxLayout *raiz);
    void cambiarPestana(int indice);
    void pintarPestanas();
    void pintarLista();
    void pintarVacio();
    QWidget *tarjeta(const Cliente &c);

    ContextoApp &app_;
    QLabel *titulo_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QLineEdit *busqueda_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    QPushButton *nuevo_ = nullptr;
    std::unique_ptr<ClientesEnVivo> clientes_;
    std::unique_ptr<ConteoClientes> conteo_;
    QPropertyNotifier subClientes_, subConteo_;
};

}  // namespace qx
