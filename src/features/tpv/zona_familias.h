#pragma once
// The counter's family bar: a tile per family of the catalogue, laid out to fill the
// bar, with the catalogue's loading and failure shown in its place.

#include "features/tpv/tpv_screen.h"
#include "shared/models/producto.h"
#include "shared/models/venta_tpv.h"

#include <QAbstractButton>

class QLabel;
class QScrollArea;

namespace qx {

class EtiquetaConIcono;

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
    void crearTiles(const std::vector<Familia> &familias);
    void crearRejilla();
    void colocar();

    EstadoMostrador &estado_;
    CatalogoPorPaginas &catalogo_;
    QLabel *cargando_;
    EtiquetaConIcono *mensaje_;
    QScrollArea *area_ = nullptr;
    QWidget *rejilla_ = nullptr;
    std::vector<QAbstractButton *> tiles_;
    // The families the tiles were made for.
    std::optional<std::vector<Familia>> familiasMostradas_;
    Situacion mostrada_{true, std::nullopt};
    QPropertyNotifier subs_[3];
};

}  // namespace qx
