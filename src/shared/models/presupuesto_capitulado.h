#pragma once
// A chaptered budget: row of `presupuestos_capitulados`, its chapters, items and
// measurement lines as one JSON array in the column `capitulos`.
//
// The records are plain values: a change is a new record made with copyWith, and lists
// are replaced, never edited in place. Amounts are euros without VAT, summed unrounded.
//
// Reading is strict about kinds (a text where a number goes, a real in `numero` or
// "orden", an element of a list that is not an object: ErrorTipo, and nothing of the
// budget is produced) and lenient about absence (a missing or null key takes the
// field's default; a missing id of a chapter, item or measurement is a new random one).
// `fecha` is stored as UTC text and read back in local time, as documents are.

#include "core/util/json.h"
#include "shared/models/numeracion.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// A unit of measure of an item: the stored value, the short label printed beside
// quantities and prices, and whether the item is measured by lines.
struct UnidadMedida {
    const char *valor;
    const char *etiqueta;
    bool medida;
};

// The known units, in order: unidad, peso, m2, m3, hora, and m (linear metres, as
// budgets read from BC3 files carry them).
const std::vector<UnidadMedida> &unidadesMedida();
// The short label of a stored unit: "ud", "kg", "m²", "m³", "h", "m"; any other value (a
// unit kept as a BC3 file writes it: "t", "l", "pa", "mes") is its own label, and an
// empty one "ud".
std::string etiquetaUnidad(const std::string &unidad);

// One measurement line of an item (metres).
struct Medicion {
    std::string id;
    std::string descripcion;
    double ancho = 0;
    double alto = 0;
    std::optional<double> fondo;  // set for volumes

    // ancho × alto, times fondo when it is set.
    double unidades() const;

    // Every field given, except: a new fondo when given, none when `quitarFondo`, the
    // old one otherwise.
    Medicion copyWith(std::string descripcion, double ancho, double alto,
                      std::optional<double> fondo = std::nullopt, bool quitarFondo = false) const;

    static Medicion fromMap(const Json &map);
    Json toMap() const;

    bool operator==(const Medicion &) const = default;
};

// One priced line of work.
struct Partida {
    std::string id;
    std::string nombre;
    std::string descripcion;  // "" for none
    std::string unidadMedida = "unidad";
    double precioUnitario = 0;
    double cantidad = 1;
    std::vector<Medicion> mediciones;
    bool facturada = false;
    std::optional<std::string> facturaId;
    std::optional<std::string> facturaNumero;

    // The unit is exactly "m2" or "m3".
    bool usaMediciones() const;
    // Σ measurement units when measured, else cantidad.
    double totalUnidades() const;
    // totalUnidades × precioUnitario.
    double totalSinIva() const;

    // Each value given replaces the field; a value not given keeps it (an invoice
    // reference can be set, never cleared).
    struct Cambios {
        std::optional<double> precioUnitario{};
        std::optional<bool> facturada{};
        std::optional<std::string> facturaId{};
        std::optional<std::string> facturaNumero{};
    };
    Partida copyWith(Cambios cambios) const;

    static Partida fromMap(const Json &map);
    Json toMap() const;

    bool operator==(const Partida &) const = default;
};

struct Capitulo {
    std::string id;
    std::string titulo;
    std::int64_t orden = 0;  // position when added; shown order is the list order
    std::vector<Partida> partidas;

    double totalSinIva() const;

    struct Cambios {
        std::optional<std::string> titulo{};
        std::optional<std::vector<Partida>> partidas{};
    };
    Capitulo copyWith(Cambios cambios) const;

    static Capitulo fromMap(const Json &map);
    Json toMap() const;

    bool operator==(const Capitulo &) const = default;
};

struct PresupuestoCapitulado {
    std::string id;
    std::int64_t numero = 0;
    std::string titulo;
    std::optional<std::string> clienteId;
    std::optional<std::string> clienteNombre;
    QDateTime fecha = momentoActual();
    std::string estado = "borrador";
    std::optional<std::string> notas;
    std::vector<Capitulo> capitulos;
    std::optional<QDateTime> createdAt;  // read only, never written
    // The stored version this copy was read from ("" for a row stored without one);
    // none for a copy that was never read from the backend. Written only by the
    // repository's save, which refuses to store over another version.
    std::optional<std::string> version;

    double totalSinIva() const;
    // The first amount of the budget that is not a finite number (no store keeps one): a
    // sentence naming the item, chapter or budget it belongs to and which amount it is;
    // none when every price, quantity, measurement and total is finite.
    std::optional<std::string> importeNoFinito() const;
    // "PC-" and the number left-padded with "0" to four characters: PC-0007, PC-56789.
    std::string numeroStr() const;

    // titulo and capitulos are kept when not given; clienteId, clienteNombre and notas
    // always take the value given (none when not given): pass the current ones to keep
    // them. id, numero, fecha, estado and createdAt are copied.
    struct Cambios {
        std::optional<std::string> titulo{};
        std::optional<std::string> clienteId{};
        std::optional<std::string> clienteNombre{};
        std::optional<std::string> notas{};
        std::optional<std::vector<Capitulo>> capitulos{};
    };
    PresupuestoCapitulado copyWith(Cambios cambios) const;

    // The written row: id, empresa_id, numero, titulo, cliente_id, cliente_nombre,
    // fecha (UTC, milliseconds, "Z"), estado, notas, capitulos; created_at is the
    // backend's.
    Json toRow(const std::string &empresaId) const;
    // A row of the table (its `id` a text, required). `fecha` absent or unreadable is
    // now; `created_at` absent or unreadable is none.
    static PresupuestoCapitulado fromRow(const Json &row);
    // Rows of a query; malformed rows are skipped and logged.
    static std::vector<PresupuestoCapitulado> fromRows(const Json &rows);

    // Equal contents: the version says where a copy was read from, not what it holds.
    bool operator==(const PresupuestoCapitulado &o) const {
        return id == o.id && numero == o.numero && titulo == o.titulo && clienteId == o.clienteId &&
               clienteNombre == o.clienteNombre && fecha == o.fecha && estado == o.estado &&
               notas == o.notas && capitulos == o.capitulos && createdAt == o.createdAt;
    }
};

}  // namespace qx
