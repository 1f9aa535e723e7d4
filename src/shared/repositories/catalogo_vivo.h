#pragma once
// The live catalogue of the current company as the sales screens read it: the families
// (highest `orden` first) and every active product of type "producto", delivered
// together. It is loading while either list is, carries the families' failure before the
// products', and otherwise both current lists. The numbering series of the company are
// kept live the same way.

#include "shared/repositories/catalogo_repository.h"
#include "shared/repositories/flujo_empresa.h"
#include "shared/repositories/repositorios.h"

#include <QObject>
#include <QProperty>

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

// The company's active series, ordered by document type from Z to A; loading while no
// company is signed in.
class SeriesEnVivo : public FlujoEmpresa<std::vector<SerieFact>> {
public:
    SeriesEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId);
};

}  // namespace qx
