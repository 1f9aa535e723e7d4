#pragma once
// The live catalogue of the current company as the sales screens read it: the families
// (highest `orden` first) and every active product of type "producto", delivered
// together. It is loading while either list is, carries the families' failure before the
// products', and otherwise both current lists. The numbering series of the company are
// kept live the same way.

#include "shared/repositories/flujo_empresa.h"
#include "shared/repositories/producto_repository.h"
#include "shared/repositories/repositorios.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// The catalogue from the states of its two lists, decided in this order: either one
// loading → loading; the families' error; the products' error; both lists.
EstadoFlujo<CatalogoData> combinarCatalogo(const EstadoFlujo<std::vector<Familia>> &familias,
                                           const EstadoFlujo<std::vector<Producto>> &productos);

class CatalogoEnVivo {
public:
    CatalogoEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId);

    QProperty<EstadoFlujo<CatalogoData>> estado;

private:
    void combinar();

    FlujoEmpresa<std::vector<Familia>> familias_;
    FlujoEmpresa<std::vector<Producto>> productos_;
    QPropertyNotifier subFamilias_;
    QPropertyNotifier subProductos_;
};

// The counter's catalogue: the families as a realtime list, and the products one page at
// a time. Only the page asked for is read (with the count of its whole list), and it is
// read again whenever a product of the company changes, here or on another device, and
// when the change feed joins again after a cut. The page is loading until the first one
// arrives; afterwards it holds the last page read (kept while the next one is read), or
// the failure of the last read. A change of company starts over.
class CatalogoPorPaginas : public QObject {
public:
    // The products asked for: those of one family (or of all) from `inicio` on, at most
    // `limite`.
    struct Ventana {
        std::optional<std::string> familiaId;
        int inicio = 0;
        int limite = 0;
        bool operator==(const Ventana &) const = default;
    };

    CatalogoPorPaginas(Repositorios &repositorios, QProperty<std::string> &empresaId);
    ~CatalogoPorPaginas() override;

    // Reads the products of `v` unless they are the ones asked for already.
    void pedir(Ventana v);
    // Whether `p` holds the products of `v`.
    static bool esDe(const PaginaCatalogo &p, const Ventana &v) {
        return p.familiaId == v.familiaId && p.inicio == v.inicio && p.limite == v.limite;
    }

    // Ordered by `orden`, highest first.
    QProperty<EstadoFlujo<std::vector<Familia>>> &familias() { return familias_.estado; }
    QProperty<EstadoFlujo<PaginaCatalogo>> pagina;
    // How many pages (or failures) have been published: a view tells by it whether what
    // it shows is still the last one.
    int lecturas() const { return lecturas_; }

    // A catalogue kept while no screen shows it: each screen takes it while it is built
    // and lets it go when it ends. Once taken, while no one holds it, a change of the
    // products only marks the page as old, and the page is read again when a screen next
    // takes it (or when its last read failed); the families stay live. One never taken
    // reads on every change.
    void tomar();
    void soltar();

private:
    void abrirEmpresa();
    void releer();
    static QCoro::Task<void> leer(QPointer<CatalogoPorPaginas> yo);

    Repositorios &repositorios_;
    QProperty<std::string> &empresaId_;
    FlujoEmpresa<std::vector<Familia>> familias_;
    std::string empresa_;
    std::optional<Ventana> pedida_;
    std::shared_ptr<RealtimeChannel> canal_;
    QTimer cambios_;  // the changes that come together make one read
    bool leyendo_ = false;
    bool otraVez_ = false;
    int lecturas_ = 0;
    int usos_ = 0;
    bool tomado_ = false;     // taken once: kept idle while no one holds it
    bool pendiente_ = false;  // changed while idle
    QPropertyNotifier empresaSub_;
};

// The company's active series, ordered by document type from Z to A; loading while no
// company is signed in.
class SeriesEnVivo : public FlujoEmpresa<std::vector<SerieFact>> {
public:
    SeriesEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId);
};

}  // namespace qx
