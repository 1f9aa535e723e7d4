/*
 * Runs writes as coroutines and confirms each by reading it back. The single and multi-step entry
 * points both turn their arguments into a list of steps for one shared loop, which tells them
 * apart only by its log and error texts. A failed step sends the loop back to the first step after
 * a pause; once all steps complete, the loop goes to the check and does not write again. Failures
 * leave as exceptions that carry the table and record id, so a caller can tell a write that failed
 * from one that could not be confirmed.
 */
#include "shared/services/write_verifier.h"

#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "shared/services/log_service.h"

#include <chrono>
#include <cmath>

namespace qx {

using namespace std::chrono_literals;

// The base class is built before the members, so the message reads tabla, id and ultimoError while
// they still hold their values; the moves come afterwards.
EscrituraFallida::EscrituraFallida(std::string tabla, std::string id, int intentos,
                                   std::exception_ptr ultimoError)
    : std::runtime_error("EscrituraFallida[" + tabla + "/" + id + "] tras " +
                         std::to_string(intentos) + " intentos: " + textoDeError(ultimoError)),
      tabla_(std::move(tabla)), id_(std::move(id)), intentos_(intentos),
      ultimoError_(std::move(ultimoError)) {}

EscrituraRechazada::EscrituraRechazada(std::exception_ptr causa)
    : std::runtime_error([&causa] {
          // An exception_ptr shows its text only by being rethrown. A null cause, or one not
          // derived from std::exception, falls through to the fixed text below.
          try {
              if (causa) std::rethrow_exception(causa);
          } catch (const std::exception &e) {
              return std::string(e.what());
          } catch (...) {
          }
          return std::string("Escritura rechazada");
      }()),
      causa_(std::move(causa)) {}

VerificacionFallida::VerificacionFallida(std::string tabla, std::string id, std::string mensaje)
    : std::runtime_error("VerificacionFallida[" + tabla + "/" + id + "]: " + mensaje),
      tabla_(std::move(tabla)), id_(std::move(id)), mensaje_(std::move(mensaje)) {}

namespace {

// The texts that tell the single and the multi-step form apart in the log.
struct Textos {
    std::string operacionIntento;  // + attempt number
    std::string mensajeIntento;    // + attempt number + "/3 fallido en " ...
    std::string operacionVerificacion;
    std::string operacionFallida;
};

const Textos textosSimple{"escritura_intento_", "Intento ", "verificacion_escritura",
                          "escritura_fallida"};
const Textos textosMultipaso{"multipaso_intento_", "Multi-paso intento ", "verificacion_multipaso",
                             "multipaso_fallido"};

// What every log row of one verified write shares.
struct Contexto {
    // Must be set before aviso or error is called, since both dereference it.
    Backend *backend = nullptr;
    std::string modulo;
    std::string empresaId;
    std::string tabla;
    std::string registroId;

    EntradaLog entrada(std::string operacion, std::string mensaje, std::string detalle) const {
        EntradaLog e;
        e.contexto = modulo;
        e.detalle = std::move(detalle);
        e.empresaId = empresaId;
        e.mensaje = std::move(mensaje);
        e.operacion = std::move(operacion);
        e.registroId = registroId;
        e.tabla = tabla;
        return e;
    }
    // Started without waiting: the log never holds up or changes the outcome.
    void aviso(std::string operacion, std::string mensaje, std::string detalle) const {
        sinEsperar(LogService::warning(
            *backend, entrada(std::move(operacion), std::move(mensaje), std::move(detalle))));
    }
    void error(std::string operacion, std::string mensaje, std::string detalle) const {
        sinEsperar(LogService::error(
            *backend, entrada(std::move(operacion), std::move(mensaje), std::move(detalle))));
    }
};

}  // namespace

// Takes the check by value: a lambda coroutine reads its captures from the lambda object, which
// has to stay alive while its task is suspended.
QCoro::Task<bool> WriteVerifier::verificarConReintentos(Verificacion verificar) {
    for (int lectura = 1; lectura <= 2; ++lectura) {
        bool encontrado = false;
        try {
            encontrado = co_await verificar();
        } catch (...) {
            // A read that failed says nothing about the row, so it uses up one of the two reads
            // instead of ending the write with the read's error.
            encontrado = false;
        }
        if (encontrado) co_return true;
        // Only the first miss waits, giving the row a moment to become readable; after the second
        // the answer is final.
        if (lectura == 1) co_await Clock::actual().esperar(300ms);
    }
    co_return false;
}

// The loop of both forms: `pasos` run in order on each attempt. Coroutine arguments are
// plain values built before the call (g++ 12 mishandles temporaries made inside a
// co_await expression).
QCoro::Task<void> WriteVerifier::ejecutarPasos(Backend &backend, std::string modulo,
                                               std::string empresaId, std::string tabla,
                                               std::string registroId, bool multipaso,
                                               std::vector<Escritura> pasos,
                                               Verificacion verificar) {
    const Textos &textos = multipaso ? textosMultipaso : textosSimple;
    Contexto ctx;
    ctx.backend = &backend;
    ctx.modulo = std::move(modulo);
    ctx.empresaId = std::move(empresaId);
    ctx.tabla = std::move(tabla);
    ctx.registroId = std::move(registroId);
    // Uses ctx.tabla because the parameter tabla was emptied by the move above.
    const std::string mensajeVerificacion =
        multipaso ? "Verificación multi-paso fallida en " + ctx.tabla
                  : "El registro no se encontró en " + ctx.tabla + " tras guardar correctamente";

    std::exception_ptr ultimoError;
    // Only a failed write reaches another round: after a successful one the body returns or
    // throws.
    for (int intento = 1; intento <= intentosMaximos; ++intento) {
        bool escrito = false;
        try {
            // The steps are called through references and stay in the vector, so a later attempt
            // can run them again. An exception skips the steps after it.
            for (auto &paso : pasos) co_await paso();
            escrito = true;
        } catch (const VerificacionFallida &) {
            // A nested verified write already found its row missing: repeating the
            // write could only make a second copy.
            throw;
        } catch (const EscrituraRechazada &) {
            // Leaves without a log row from this loop. Both specific handlers must stay ahead of
            // the catch-all, which would turn these errors into retries.
            throw;
        } catch (...) {
            // Only kept here, because C++ does not allow co_await inside a handler; the logging
            // and the pause follow outside it. Each failure replaces the one before, so the final
            // exception carries the last.
            ultimoError = std::current_exception();
        }

        if (!escrito) {
            const std::string n = std::to_string(intento);
            // The second failed single write, for example, is logged as operation
            // "escritura_intento_2" with a message starting "Intento 2/3 fallido en".
            ctx.aviso(textos.operacionIntento + n,
                      textos.mensajeIntento + n + "/3 fallido en " + ctx.tabla + "/" +
                          ctx.registroId,
                      textoDeError(ultimoError));
            // Waits 500 ms after attempt 1 and 1000 ms after attempt 2; after attempt 3 there is
            // nothing left to wait for.
            if (intento < intentosMaximos) {
                const std::chrono::milliseconds espera(intento * 500);
                co_await Clock::actual().esperar(espera);
            }
            continue;
        }

        // Moving the check out inside the loop works because this line runs at most once per call.
        const bool encontrado = co_await verificarConReintentos(std::move(verificar));
        if (encontrado) co_return;
        VerificacionFallida fallo(ctx.tabla, ctx.registroId, mensajeVerificacion);
        ctx.error(textos.operacionVerificacion, mensajeVerificacion, fallo.what());
        throw fallo;
    }

    // Reached only when every attempt failed, so ultimoError is set.
    EscrituraFallida fallo(ctx.tabla, ctx.registroId, intentosMaximos, ultimoError);
    ctx.error(textos.operacionFallida, fallo.what(), textoDeError(ultimoError));
    throw fallo;
}

// Not a coroutine itself: it hands back the task of ejecutarPasos, whose frame owns the moved
// arguments. The backend is held by reference and must outlive that task.
QCoro::Task<void> WriteVerifier::ejecutar(Backend &backend, std::string modulo,
                                          std::string empresaId, std::string tabla,
                                          std::string registroId, Escritura escribir,
                                          Verificacion verificar) {
    std::vector<Escritura> pasos;
    pasos.push_back(std::move(escribir));
    return ejecutarPasos(backend, std::move(modulo), std::move(empresaId), std::move(tabla),
                         std::move(registroId), false, std::move(pasos), std::move(verificar));
}

QCoro::Task<void> WriteVerifier::ejecutarMultipaso(Backend &backend, std::string modulo,
                                                   std::string empresaId, std::string tabla,
                                                   std::string registroId,
                                                   std::vector<Escritura> pasos,
                                                   Verificacion verificar) {
    return ejecutarPasos(backend, std::move(modulo), std::move(empresaId), std::move(tabla),
                         std::move(registroId), true, std::move(pasos), std::move(verificar));
}

// The returned check keeps a pointer to the backend, which must still exist when the check runs.
WriteVerifier::Verificacion WriteVerifier::porTotal(Backend &backend, Query consulta,
                                                    double total) {
    Backend *b = &backend;
    return [b, consulta, total]() -> QCoro::Task<bool> {
        // Copied on each call because select takes the query by move and the check may run twice.
        Query q = consulta;
        const Json filas = co_await b->select(std::move(q));
        // No row, or a total that is absent or not a number, counts as not found. Only the first
        // row is looked at.
        if (filas.empty() || !filas.at(0).value("total", Json()).is_number()) co_return false;
        // The tolerance absorbs floating-point noise: 121.0004 matches 121, while 121.01 does not.
        co_return std::abs(filas.at(0).at("total").get<double>() - total) < 0.001;
    };
}

}  // namespace qx
