#pragma once
// The VeriFactu record of an invoice or ticket: reads the company's setup, finds the
// previous fingerprint of its chain and computes the new record. Bound to one company;
// keeps nothing between calls.
//
// The chain never forks: writing a record's fingerprint into its row also writes the
// record's link of the company's chain (table verifactu_cadena, unique on the company
// and the previous fingerprint) in the same transaction, by a trigger of the backend.
// When another device took that place first, the write fails with a chain conflict
// (esConflictoCadena) and nothing of it stays; the writer computes the record again on
// top of the new latest one and writes again.

#include "core/backend/backend.h"
#include "shared/services/verifactu/verifactu_modelos.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <exception>

#include <optional>
#include <stdexcept>
#include <string>

namespace qx {

// The company has no tax number: no VeriFactu record can be issued.
class SinCifVerifactu : public std::runtime_error {
public:
    SinCifVerifactu();
};

// The company's VeriFactu setup could not be read (a failed query, or a row that does
// not read): unlike a company without setup, no record may be issued as if VeriFactu
// were off.
class ErrorConfigVerifactu : public std::runtime_error {
public:
    explicit ErrorConfigVerifactu(const std::string &detalle);
};

class VerifactuService {
public:
    static constexpr const char *mensajeSinCif =
        "VeriFactu: La empresa no tiene CIF configurado. Configúralo en Opciones > Mi Negocio "
        "antes de emitir facturas VeriFactu.";
    // Attempts to write a record when other devices keep taking its place first.
    static constexpr int intentosEncadenado = 5;

    // The error of a write whose record another one already follows in the chain.
    static bool esConflictoCadena(const std::exception &e);
    static bool esConflictoCadena(const std::exception_ptr &e);

    VerifactuService(Backend &backend, std::string empresaId);

    // The company's setup with its certificate, or none (no row, or any failure). Never
    // throws; a failed certificate lookup only leaves the certificate out.
    QCoro::Task<std::optional<SifConfig>> obtenerConfig();
    // The same, but a setup that cannot be read throws ErrorConfigVerifactu; none only
    // when the company has no setup row.
    QCoro::Task<std::optional<SifConfig>> leerConfig();

    struct Opciones {
        bool esRectificativa = false;
        std::optional<std::string> tipoFacturaOverride;
    };
    // The record of a new invoice or ticket, or none when VeriFactu is not active for the
    // company: every field of its link of the chain and of the texts fingerprinted, its
    // type and rectifying flag, submission state pendiente and locked; no CSV or error. `fecha` is
    // the issue date-time (its own calendar date is used); amounts in euros, negative on rectifying
    // records. Throws ErrorConfigVerifactu when the setup cannot be read, SinCifVerifactu without a
    // tax number, and the backend's error when the previous fingerprint cannot be read. Claims
    // nothing: the record takes its place when its row is written.
    QCoro::Task<std::optional<RegistroVerifactu>> calcular(QDateTime fecha, std::string numero,
                                                           double importeTotal, double cuotaTotal,
                                                           Opciones opciones);
    QCoro::Task<std::optional<RegistroVerifactu>> calcular(QDateTime fecha, std::string numero,
                                                           double importeTotal, double cuotaTotal);

    // The latest record of the company's chain, none when the chain is empty. A failed
    // call throws (it must not make the next record the first one).
    QCoro::Task<std::optional<HuellaAnterior>> obtenerHuellaAnterior();

    struct TextosAnterior {
        std::optional<std::string> numero;
        std::optional<std::string> fecha;  // dd-MM-yyyy
    };
    // The number and issue-date text of the record whose fingerprint is `huella`, as its
    // own fingerprint had them: the texts kept on its row, or, for a row fingerprinted
    // before they were kept, its issue instant at its own stored offset. Both none when
    // no row of the company has that fingerprint; a failed query throws.
    QCoro::Task<TextosAnterior> textosRegistro(std::string huella);

    // The company's tax number (`cif` of its config row), none on any failure.
    QCoro::Task<std::optional<std::string>> obtenerNifEmisor();

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx
