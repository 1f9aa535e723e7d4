#pragma once
// A payment method: the key stored for it (`tickets.metodo_pago`, `documentos.metodo_cobro`,
// the per-method maps of a till closing, files and the hosted backend), its one label, the
// company switch that offers it (its column of the `config` row and that column's default)
// and the order in which reports list the methods.
//
// The keys ("efectivo", "tarjeta", "bizum", "transferencia") and the switches' columns are a
// stored format that other devices and old rows rely on; they never change. Records keep
// the key as text, so a row with a key that names no method (an old "cheque", a typo) is
// kept and shown as stored.
//
// Adding a method: its value in Valor (cuantos counts them), its row in the table of
// medio_pago.cpp, its row in test_medio_pago's table, its column in backend/schema.sql
// (both backends add a missing column from there) and its icon in iconoDe (the compiler
// warns while it has none). Everything else follows the table: TenantConfig reads, writes
// and changes every switch through it; the settings cards, the charge dialog and the
// document editor list the methods from it, and the reports order them by it.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qx {

class MedioPago {
public:
    enum Valor : std::uint8_t { efectivo, tarjeta, bizum, transferencia };
    // How many methods there are: each value is below it.
    static constexpr size_t cuantos = 4;

    constexpr MedioPago(Valor valor) : valor_(valor) {}
    constexpr Valor valor() const { return valor_; }
    friend constexpr bool operator==(MedioPago a, MedioPago b) = default;

    // Every method, in the reports' order: efectivo, tarjeta, bizum, transferencia.
    static std::span<const MedioPago> todos();
    // The methods every till closing lists first and the invoice collection sheet offers:
    // efectivo, tarjeta, transferencia.
    static std::span<const MedioPago> basicos();
    // The method stored as `clave`, written exactly (case and blanks count); none for any
    // other key.
    static std::optional<MedioPago> deClave(std::string_view clave);
    // Whether `clave` is stored exactly as `medio`.
    static bool es(std::string_view clave, MedioPago medio) { return deClave(clave) == medio; }

    // The stored key: "efectivo", "tarjeta", "bizum", "transferencia".
    std::string_view clave() const;
    std::string claveTexto() const { return std::string(clave()); }
    // "Efectivo", "Tarjeta", "Bizum", "Transferencia".
    QString etiqueta() const;
    // The line under the method's name in the company's settings.
    QString descripcion() const;

    // How a key that names no method is shown.
    enum class Otra { comoEsta, mayusculaInicial };
    // The label of a stored key: the method's label, or for any other key its text as
    // stored (`mayusculaInicial`: with its first character in upper case).
    static QString etiquetaDe(std::string_view clave, Otra otra = Otra::comoEsta);

    // The column of the company's `config` row that holds the method's switch
    // ("forma_cobro_" and the key), and the switch's value when that column is missing or
    // null: efectivo and tarjeta on, the others off.
    std::string columnaConfig() const;
    bool aceptadoPorDefecto() const;

    // A key's place in the reports: the method's position in todos(), todos().size() for
    // any other key. Sorting groups stably by it puts the methods first, in their order,
    // and leaves the other keys in the order they had.
    static size_t puestoEnInforme(std::string_view clave);

private:
    Valor valor_;
};

}  // namespace qx
