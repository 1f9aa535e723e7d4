#pragma once
// "/productos/catalogo": the company's active products as they change, narrowed by one
// family and by the shared product search text, with the count of active products;
// products are created and edited in the product editor and deleted here. Unfiltered, it
// shows the first 20 products and invites a search.

#include "sesion/contexto_app.h"
#include "shared/repositories/flujo_empresa.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace qx {

class DialogProducto;

class CatalogoScreen : public QWidget {
    Q_OBJECT
public:
    // With no search and no family, the list stops after this many (with a footer).
    static constexpr std::size_t kPrimeros = 20;

    explicit CatalogoScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~CatalogoScreen() override;

    QLineEdit *busqueda() const { return busqueda_; }
    QPushButton *botonNuevo() const { return nuevo_; }
    // The products listed now, in order.
    const std::vector<Producto> &mostrados() const { return mostrados_; }
    // How many products and families the screen read (none while they are on their way).
    std::size_t productosLeidos() const;
    std::size_t familiasLeidas() const;
    void elegirFamilia(std::optional<std::string> id);
    DialogProducto *abrirNuevo();
    DialogProducto *abrirEditar(const Producto &p);
    QCoro::Task<void> borrar(Producto p);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void pintarChips();
    void pintarLista();
    QWidget *fila(const Producto &p, const std::vector<Familia> &familias);
    QCoro::Task<void> contar();

    ContextoApp &app_;
    QLabel *conteo_ = nullptr;
    QLineEdit *busqueda_ = nullptr;
    QWidget *chips_ = nullptr;
    QHBoxLayout *filaChips_ = nullptr;
    QVBoxLayout *lista_ = nullptr;
    QPushButton *nuevo_ = nullptr;
    std::optional<std::string> familia_;
    std::vector<Producto> mostrados_;
    std::unique_ptr<FlujoEmpresa<std::vector<Producto>>> productos_;
    std::unique_ptr<FlujoEmpresa<std::vector<Familia>>> familias_;
    QPropertyNotifier subProductos_, subFamilias_;
};

}  // namespace qx
