#pragma once
// Verified writes: the writes that must not be lost (documents, tickets, chaptered
// budgets, the kitchen rows of open tables and orders).
//
// A write is tried up to three times, 500 ms and then 1000 ms apart; after a write that
// succeeded, the caller's check reads the row back up to twice, 300 ms apart. A write
// that succeeded but cannot be found is reported at once and never repeated. Every
// failed attempt and every final failure goes to the error log (without waiting for
// it) under the caller's module, table and record id. Waits go through the clock
// (core/platform/clock.h).

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// Every attempt of a write failed.
class EscrituraFallida : public std::runtime_error {
public:
    EscrituraFallida(std::string tabla, std::string id, int intentos,
                     std::exception_ptr ultimoError);
    const std::string &tabla() const { return tabla_; }
    const std::string &id() const { return id_; }
    int intentos() const { return intentos_; }
    // The error of the last attempt (rethrow it to look at its type).
    const std::exception_ptr &ultimoError() const { return ultimoError_; }

private:
    std::string tabla_;
    std::string id_;
    int intentos_;
    std::exception_ptr ultimoError_;
};

// A write reported success but the check did not find the row as written.
class VerificacionFallida : public std::runtime_error {
public:
    VerificacionFallida(std::string tabla, std::string id, std::string mensaje);
    const std::string &tabla() const { return tabla_; }
    const std::string &id() const { return id_; }
    const std::string &mensaje() const { return mensaje_; }

private:
    std::string tabla_;
    std::string id_;
    std::string mensaje_;
};

// Thrown by a write that the backend refused for a reason repeating cannot change (the
// caller must change what it writes first): passed through at once, never retried.
class EscrituraRechazada : public std::runtime_error {
public:
    explicit EscrituraRechazada(std::exception_ptr causa);
    const std::exception_ptr &causa() const { return causa_; }

private:
    std::exception_ptr causa_;
};

class WriteVerifier {
public:
    // Performs the write; completes or throws.
    using Escritura = std::function<QCoro::Task<void>()>;
    // Reads the row back: true when it is there as written.
    using Verificacion = std::function<QCoro::Task<bool>()>;

    static constexpr int intentosMaximos = 3;

    // Runs `escribir` (up to three attempts), then `verificar`. Completes when a write
    // was verified; throws VerificacionFallida or EscrituraFallida otherwise. Logs go to
    // `backend` with contexto = `modulo`.
    static QCoro::Task<void> ejecutar(Backend &backend, std::string modulo, std::string empresaId,
                                      std::string tabla, std::string registroId, Escritura escribir,
                                      Verificacion verificar);

    // The same for a change made of several writes, run in order, each awaited before
    // the next. The first that fails ends the attempt, and the next attempt starts again
    // from the first write (so each write must be safe to repeat, or its failure on
    // repetition is the attempt's failure).
    static QCoro::Task<void> ejecutarMultipaso(Backend &backend, std::string modulo,
                                               std::string empresaId, std::string tabla,
                                               std::string registroId, std::vector<Escritura> pasos,
                                               Verificacion verificar);

    // The usual check: `consulta` finds the row and its "total" is `total` (to 0.001).
    static Verificacion porTotal(Backend &backend, Query consulta, double total);

private:
    // Up to two reads 300 ms apart; a read that throws counts as not found. Never throws.
    static QCoro::Task<bool> verificarConReintentos(Verificacion verificar);
    static QCoro::Task<void> ejecutarPasos(Backend &backend, std::string modulo,
                                           std::string empresaId, std::string tabla,
                                           std::string registroId, bool multipaso,
                                           std::vector<Escritura> pasos, Verificacion verificar);
};

}  // namespace qx
