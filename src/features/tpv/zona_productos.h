#pragma once
// The counter's product zone: the code field the scanner types into, and the page of
// product tiles of the family chosen, with its page buttons.

#include "features/tpv/tpv_screen.h"
#include "shared/models/producto.h"
#include "shared/models/venta_tpv.h"

#include <QPushButton>

class QLabel;

namespace qx {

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
    std::vector<QAbstractButton *> tiles_;
    bool reconstruyendo_ = false;
    bool repetir_ = false;
    // The code field takes the focus back once the pointer's button is released.
    bool recapturaTrasSoltar_ = false;
    // The page whose tiles are shown: the catalogue's read and the products asked for.
    int lecturaMostrada_ = -1;
    std::optional<CatalogoPorPaginas::Ventana> ventanaMostrada_;
    QPropertyNotifier subs_[3];
};

}  // namespace qx
