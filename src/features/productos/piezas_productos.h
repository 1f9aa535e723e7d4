#pragma once
// Pieces the catalogue, family, quick-price and stock screens share: unit labels,
// quantities, the top bar, chips, empty states, the family lookup, the photo tile and a
// yes/no question.

#include "shared/models/familia.h"
#include "shared/models/producto.h"
#include "shared/repositories/flujo_empresa.h"
#include "shared/repositories/producto_repository.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QProperty>
#include <QPushButton>
#include <QString>

#include <QMargins>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace qx {
struct ContextoApp;
class DialogFamilia;
}  // namespace qx

namespace qx::productos {

// The catalogue's product search text, shared by every catalogue for the program's life
// (each catalogue empties it when it opens).
QProperty<std::string> &busquedaProducto();

// "ud", "kg", "m²" or "m³" for a product's unidadMedida; any other value is "ud".
QString unidadCorta(const std::string &unidad);
// The first family of the list with that id.
const Familia *familiaDe(const std::vector<Familia> &familias, const std::string &id);
// The active products of a list passing a family (none: all) and a search text (name,
// description or code containing it, in lower case): the first `limite` of them, in the
// list's order.
std::vector<Producto> filtrarCatalogo(const std::vector<Producto> &productos,
                                      const std::optional<std::string> &familiaId,
                                      const std::string &busqueda,
                                      std::size_t limite = std::numeric_limits<std::size_t>::max());

// The current company's products (those `filtro` passes) and families, followed live.
std::unique_ptr<FlujoEmpresa<std::vector<Producto>>>
flujoProductos(ContextoApp &app, ProductoRepository::Filtro filtro = {});
std::unique_ptr<FlujoEmpresa<std::vector<Familia>>> flujoFamilias(ContextoApp &app);

// A frameless scrolling column named `nombre`, stretching at the foot of `raiz`; its rows
// go into the returned layout, `margenes` from its edges and `separacion` apart.
QVBoxLayout *listaDesplazable(QVBoxLayout *raiz, const QString &nombre, QMargins margenes,
                              int separacion, QWidget *padre);

// The page's top bar: back button ("botonAtras", back through the router, to "/gestion"
// with no page below), title; actions go into `acciones`.
struct BarraProductos {
    QWidget *barra;
    QLabel *titulo;
    QHBoxLayout *acciones;
};
BarraProductos barraProductos(ContextoApp &app, const QString &titulo, QWidget *padre);

// The top of a product list page on `padre`: its column (`raiz`, no margins), the bar and,
// under it, a box with 16 px sides holding the search field "Buscar producto..." named
// `nombreBusqueda`; what goes under the field is added to `columna` (widgets of `caja`).
struct CabeceraProductos {
    QVBoxLayout *raiz;
    BarraProductos barra;
    QWidget *caja;
    QVBoxLayout *columna;
    QLineEdit *busqueda;
};
CabeceraProductos cabeceraProductos(ContextoApp &app, const QString &titulo,
                                    const QString &nombreBusqueda, QWidget *padre);

// A centred column: a faint icon, a title and a line.
QWidget *estadoVacio(QIcon icono, const QString &titulo, const QString &linea, QWidget *padre);
// A filled rounded button: white text and icon on `fondo`.
QPushButton *botonFlotante(const QString &texto, QIcon icono, const QColor &fondo, QWidget *padre);
// Removes every item of `l`, deleting its widgets later.
void vaciarProductos(QLayout *l);
// A square tile `lado` wide: the photo at `url` when there is one (loaded in the
// background from the backend's storage), else an inventory icon in `color` on its tint.
QWidget *miniatura(ContextoApp &app, const std::optional<std::string> &url, const QColor &color,
                   int lado, QWidget *padre);
// A question with "Cancelar" and a red action; true when the action was chosen.
QCoro::Task<bool> confirmarBorrado(QWidget *padre, QString titulo, QString texto);
// Opens the new family dialog over `padre` (deleted when it closes); the family named
// there is created for the current company and handed to `creada`.
DialogFamilia *abrirFamiliaNueva(QWidget *padre, ContextoApp &app,
                                 std::function<void(const Familia &)> creada);

}  // namespace qx::productos
