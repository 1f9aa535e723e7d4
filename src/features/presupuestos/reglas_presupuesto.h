#pragma once
// The rules of the budget editor that need no screen: number texts, reading typed
// numbers, the edits of chapters and items, the price-edit mode of a chapter, the
// invoicing selection and the proposed BC3 file name. Plain values only; the editor's
// controller and its widgets use them, and the tests drive them through tables.

#include "core/util/importe_tecleado.h"
#include "shared/models/presupuesto_capitulado.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qx::presupuestos {

// "#,##0.##" for Spain: 2 → "2", 2.5 → "2,5", 9876.543 → "9.876,54".
QString textoCantidad(double valor);
// "#,##0.00 €": 2 → "2,00 €".
QString textoImporte(double valor);
// A price in a chapter's price field: at least two decimals and up to six, those the
// price holds, a comma, no grouping ("2750,50", "0,1234").
QString textoPrecioCampo(double valor);
// A price in the item dialog: the same with a point ("12.50", "0.123456").
QString textoPrecioDialogo(double valor);
// A quantity or a dimension in the item dialog: the shortest text that reads back as
// the same number, with at least one decimal ("1.0", "2.5").
QString textoDecimalDialogo(double valor);

// Typed prices and quantities or dimensions (up to six decimals); both may
// be negative. What does not read carries the field's Spanish error.
LecturaImporte leerPrecio(QStringView texto);
LecturaImporte leerCantidad(QStringView texto);

// "Capítulo n" with n the chapters before it plus one, `orden` the chapters before it,
// a new id, no items.
Capitulo nuevoCapitulo(const PresupuestoCapitulado &p);
// The budget with `c` in place of the chapter with its id (unchanged when none has it).
PresupuestoCapitulado conCapitulo(const PresupuestoCapitulado &p, const Capitulo &c);
PresupuestoCapitulado sinCapitulo(const PresupuestoCapitulado &p, const std::string &id);
// The chapter with `partida` in place of the item with its id, or appended.
Capitulo conPartida(const Capitulo &c, const Partida &partida);
Capitulo sinPartida(const Capitulo &c, const std::string &id);
// The numbers of the invoices the chapter's invoiced items belong to, in order, once.
QStringList facturasDe(const Capitulo &c);

// Leaving a chapter's price-edit mode: each item with a field takes the price typed
// there; a field still showing the item's price leaves that price as it is. Invoiced items keep
// theirs (their prices are those of an invoice). When a field does not read, nothing changes and
// the ids of those fields are given back.
struct PreciosEditados {
    std::vector<Partida> partidas;
    std::set<std::string> erroneos;
};
PreciosEditados aplicarPrecios(const std::vector<Partida> &partidas,
                               const std::map<std::string, QString> &textos);

// The chapter's tick over its items that can still be invoiced.
enum class MarcaCapitulo { ninguna, algunas, todas };
MarcaCapitulo marcaCapitulo(const Capitulo &c, const std::set<std::string> &seleccion);
// All of the chapter's invoiceable items leave the selection when all were in it,
// otherwise all enter it; a chapter with none changes nothing.
void alternarCapitulo(const Capitulo &c, std::set<std::string> &seleccion);
// The ids of the selection still in the budget.
int contarSeleccion(const PresupuestoCapitulado &p, const std::set<std::string> &seleccion);
// "1 partida", "3 partidas".
QString textoPartidas(int n);

// The row's quantity line: "12,5 m²  ×  20,00 €/m²".
QString lineaCantidad(const Partida &p);
// One measurement line of a row: "  Salón: 4 × 2,5 = 10 m²".
QString lineaMedicion(const Medicion &m, const Partida &p);

// numeroStr, "_", the title with every character outside A-Z, a-z, 0-9 as "_", ".bc3".
QString nombreArchivoBc3(const PresupuestoCapitulado &p);

}  // namespace qx::presupuestos
