#pragma once
// The zones of the counter screen and the dialogs they open. Each zone follows the
// sale's holders and rebuilds what it shows when they change.

#include "features/tpv/tpv_screen.h"
#include "shared/models/producto.h"
#include "shared/models/venta_tpv.h"
#include "shared/repositories/flujo_empresa.h"

#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QScrollArea;
class QTimer;

namespace qx {

class EtiquetaConIcono;

// ---------------------------------------------------------------- ticket zone

// Writes the table's row (a table goes before an order) or the order's: over the version
// it was loaded at, or as a new row when it had none.
QCoro::Task<ResultadoGuardado> escribirCocina(CocinaRepository &repo, std::optional<MesaTPV> mesa,
                                              std::optional<PedidoTPV> pedido,
                                              std::optional<std::string> version,
                                              ContenidoCocina contenido);
// The user's text for a save that wrote nothing.
QString mensajeGuardado(ResultadoGuardado r);

class ZonaTicket : public QWidget {
    Q_OBJECT
public:
    ZonaTicket(ContextoApp &app, EstadoMostrador &estado, QWidget *parent = nullptr);

    // The save or release button's action (also run by tests).
    QCoro::Task<void> guardarOLiberar();
    void editarLinea(std::size_t indice);
    void abrirRegalo();
    // "Cobrar": the payment dialog; a sale charged (here or, first, on another device) is
    // cleared, a cancelled one stays.
    QCoro::Task<void> cobrar();

private:
    void reconstruir();
    QFrame *crearBanner(const QString &nombre, const QColor &color, const QString &icono,
                        QLabel *&titulo, QLabel *&detalle, std::function<void()> cerrar);
    void mostrarBanners(bool pedido, bool mesa);
    void mostrarLineas(const std::vector<LineaTPV> &lineas);
    QCoro::Task<void> guardar();
    QCoro::Task<void> liberar();

    ContextoApp &app_;
    EstadoMostrador &estado_;
    QWidget *bannerPedido_ = nullptr;
    QLabel *pedidoNombre_ = nullptr;
    QLabel *pedidoDetalle_ = nullptr;
    QWidget *bannerMesa_ = nullptr;
    QLabel *mesaNombre_ = nullptr;
    QLabel *mesaZona_ = nullptr;
    QLabel *titulo_;
    QPushButton *vaciar_;
    QScrollArea *area_ = nullptr;
    QLabel *vacio_;
    QLabel *cuenta_;
    QLabel *total_;
    QPushButton *guardar_;
    QPushButton *regalo_;
    QPushButton *cobrar_;
    std::unique_ptr<SeriesEnVivo> series_;
    QPropertyNotifier subs_[4];
};

// One line of the ticket: − quantity +, name, options and note, amount, edit, remove.
class LineaTPVWidget : public QFrame {
    Q_OBJECT
public:
    LineaTPVWidget(const LineaTPV &linea, std::function<void()> quitar,
                   std::function<void(int)> cantidad, std::function<void()> editar,
                   QWidget *parent = nullptr);
};

// ---------------------------------------------------------------- options zone

class ZonaOpciones : public QWidget {
    Q_OBJECT
public:
    ZonaOpciones(ContextoApp &app, EstadoMostrador &estado, QWidget *parent = nullptr);

    // "Comanda": the sale to the kitchen. The sale is cleared only once the kitchen row
    // is written; otherwise it stays, with the error shown.
    QCoro::Task<void> imprimirComanda();
    void mostrarCambiarCamarero();

private:
    using FilasBotones = std::vector<std::vector<QPushButton *>>;

    void reconstruir();
    void vaciarFilas();
    FilasBotones filasTaller();
    FilasBotones filasMostrador(const TenantConfig &config);
    QPushButton *botonCamarero(const QString &porDefecto);
    void noDisponible();
    QPushButton *boton(const QString &nombre, const QString &texto, QColor color, int fila,
                       std::function<void()> accion, int insignia = 0);
    // Whether the ticket's lines are those stored for its table or order.
    bool lineasGuardadas() const;
    // How many tables and orders are open (as far as read).
    std::pair<int, int> cuentasAbiertas() const;

    ContextoApp &app_;
    EstadoMostrador &estado_;
    std::unique_ptr<FlujoEmpresa<std::vector<MesaEnCocina>>> mesas_;
    std::unique_ptr<FlujoEmpresa<std::vector<PedidoEnCocina>>> pedidos_;
    QVBoxLayout *filas_;
    bool enviando_ = false;
    std::pair<int, int> cuentasMostradas_{0, 0};
    std::vector<QPropertyNotifier> subs_;
};

// ---------------------------------------------------------------- families and products

class ZonaFamilias : public QWidget {
    Q_OBJECT
public:
    ZonaFamilias(ContextoApp &app, EstadoMostrador &estado, CatalogoPorPaginas &catalogo,
                 QWidget *parent = nullptr);

    // How `n` family tiles are laid out in a bar `ancho` × `alto` pixels: columns, and each
    // tile's width and height.
    struct Reparto {
        int columnas;
        int ancho;
        int alto;
    };
    static Reparto repartir(int n, int ancho, int alto);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Whether the catalogue is loading, and its failure.
    using Situacion = std::pair<bool, std::optional<std::string>>;
    Situacion situacion() const;
    void reconstruir();
    void crearRejilla();
    void colocar();

    EstadoMostrador &estado_;
    CatalogoPorPaginas &catalogo_;
    QLabel *cargando_;
    EtiquetaConIcono *mensaje_;
    QScrollArea *area_ = nullptr;
    QWidget *rejilla_ = nullptr;
    std::vector<QPushButton *> tiles_;
    Situacion mostrada_{true, std::nullopt};
    QPropertyNotifier subs_[3];
};

class CampoCodigo;

class ZonaProductos : public QWidget {
    Q_OBJECT
public:
    ZonaProductos(ContextoApp &app, EstadoMostrador &estado, CatalogoPorPaginas &catalogo,
                  QWidget *parent = nullptr);
    ~ZonaProductos() override;

    // Columns of the grid for a zone `ancho` pixels wide.
    static int cols(int ancho);
    // Rows of a page for a grid `alto` pixels high: three, or fewer where three do not fit.
    static int filas(int alto);
    int filasPorPagina() const { return filas_; }
    int pagina() const { return pagina_; }
    int paginas() const { return paginas_; }
    CampoCodigo *campo() const { return campo_; }
    const EntradaCodigo &entrada() const { return entrada_; }

    // The code field was submitted.
    QCoro::Task<void> buscarYAgregarPorCodigo(QString texto);
    // A product tile was tapped.
    void pulsarProducto(const Producto &p);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void reconstruir();
    void reconstruirUnaVez();
    void mostrarMensajeProductos(const QString &texto, bool apagado);
    void pintarCampo();
    void recapturarFoco();

    ContextoApp &app_;
    EstadoMostrador &estado_;
    CatalogoPorPaginas &catalogo_;
    EntradaCodigo entrada_;
    CampoCodigo *campo_ = nullptr;
    QLabel *cabecera_;
    QWidget *rejilla_;
    QLabel *mensaje_;
    QWidget *nav_;
    QPushButton *anterior_;
    QPushButton *siguiente_;
    QLabel *textoPagina_;
    int pagina_ = 0;
    int paginas_ = 1;
    int filas_ = 3;
    std::optional<std::string> familiaVista_;
    std::vector<QPushButton *> tiles_;
    bool reconstruyendo_ = false;
    bool repetir_ = false;
    // The page whose tiles are shown: the catalogue's read and the products asked for.
    int lecturaMostrada_ = -1;
    std::optional<CatalogoPorPaginas::Ventana> ventanaMostrada_;
    QPropertyNotifier subs_[3];
};

// The code field: the scanner's keys land here.
class CampoCodigo : public QFrame {
    Q_OBJECT
public:
    explicit CampoCodigo(QWidget *parent = nullptr);
    QLineEdit *editor() const { return editor_; }
    void pintar(const EntradaCodigo &e);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *editor_;
    QLabel *icono_;
    QLabel *chip_;
    QColor fondo_;
    QColor borde_;
};

// ---------------------------------------------------------------- dialogs

// The options of a product; answers the indexes of the chosen ones, in the product's order.
QDialog *mostrarDialogoOpciones(QWidget *contexto, const Producto &producto,
                                std::function<void(std::vector<std::size_t>)> alAnadir);
// The counter's line editor: answers the price and the description (or none).
QDialog *
mostrarDialogoEditarLinea(QWidget *contexto, const LineaTPV &linea,
                          std::function<void(double, std::optional<std::string>)> alGuardar);
// The gift ticket's preview and print button.
QDialog *mostrarDialogoTicketRegalo(QWidget *contexto, std::vector<LineaTicket> lineas,
                                    TenantConfig config, GanchosTpv ganchos);
// "¿Quién eres?": the active employees of the company, with their PIN when they have one.
QDialog *mostrarSeleccionCamarero(QWidget *contexto, FlujosSesion &flujos,
                                  std::function<void(QXUser)> alElegir);

// The employee pickers of the counter and the waiter screens: the first word of the
// name, and the PIN pad shown over `pila`'s list (page 0) for `u`, at the length of the
// employee's own PIN (4 to 6; 4 when it has none). A right PIN calls `alAcertar`;
// cancelling goes back to the list and drops the pad. `ancho` > 0 fixes its width.
QString primerNombre(const QXUser &u);
void mostrarPinEmpleado(QStackedWidget *pila, const QXUser &u, std::function<void()> alAcertar,
                        int ancho = 0);

}  // namespace qx
