#include "shared/services/write_verifier.h"

#include "core/platform/clock.h"
#include "shared/services/log_service.h"

#include <chrono>

namespace qx {

using namespace std::chrono_literals;

EscrituraFallida::EscrituraFallida(std::string tabla, std::string id, int intentos,
                                   std::exception_ptr ultimoError)
    : std::runtime_error("EscrituraFallida[" + tabla + "/" + id + "] tras " +
                         std::to_string(intentos) + " intentos: " + textoDeError(ultimoError)),
      tabla_(std::move(tabla)),
      id_(std::move(id)),
      intentos_(intentos),
      ultimoError_(std::move(ultimoError)) {}

VerificacionFallida::VerificacionFallida(std::string tabla, std::string id, std::string mensaje)
    : std::runtime_error("VerificacionFallida[" + tabla + "/" + id + "]: " + mensaje),
      tabla_(std::move(tabla)),
      id_(std::move(id)),
      mensaje_(std::move(mensaje)) {}

namespace {

// The texts that tell the single and the multi-step form apart in the log.
struct Textos {
    std::string operacionIntento;       // + attempt number
    std::string mensajeIntento;         // + attempt number + "/3 fallido en " ...
    std::string operacionVerificacion;
    std::string operacionFallida;
};

const Textos textosSimple{"escritura_intento_", "Intento ", "verificacion_escritura",
                          "escritura_fallida"};
const Textos textosMultipaso{"multipaso_intento_", "Multi-paso intento ",
                             "verificacion_multipaso", "multipaso_fallido"};

struct Contexto {
    Backend &backend;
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
};

}  // namespace

QCoro::Task<bool> WriteVerifier::verificarConReintentos(Verificacion verificar) {
    for (int lectura = 1; lectura <= 2; ++lectura) {
        bool encontrado = false;
        try {
            encontrado = co_await verificar();
        } catch (...) {
            encontrado = false;
        }
        if (encontrado)
            co_return true;
        if (lectura == 1)
            co_await Clock::actual().esperar(300ms);
    }
    co_return false;
}

namespace {

// The common loop of both forms. `pasos` runs in order on each attempt.
QCoro::Task<void> ejecutarPasos(Contexto ctx, const Textos &textos, std::string mensajeVerificacion,
                                std::vector<WriteVerifier::Escritura> pasos,
                                std::function<QCoro::Task<bool>(WriteVerifier::Verificacion)> releer,
                                WriteVerifier::Verificacion verificar) {
    std::exception_ptr ultimoError;
    for (int intento = 1; intento <= WriteVerifier::intentosMaximos; ++intento) {
        bool escrito = false;
        try {
            for (auto &paso : pasos)
                co_await paso();
            escrito = true;
        } catch (const VerificacionFallida &) {
            // A nested verified write already found its row missing: repeating the
            // write could only make a second copy.
            throw;
        } catch (...) {
            ultimoError = std::current_exception();
        }

        if (!escrito) {
            const std::string n = std::to_string(intento);
            sinEsperar(LogService::warning(
                ctx.backend,
                ctx.entrada(textos.operacionIntento + n,
                            textos.mensajeIntento + n + "/3 fallido en " + ctx.tabla + "/" +
                                ctx.registroId,
                            textoDeError(ultimoError))));
            if (intento < WriteVerifier::intentosMaximos)
                co_await Clock::actual().esperar(std::chrono::milliseconds(intento * 500));
            continue;
        }

        if (co_await releer(std::move(verificar)))
            co_return;
        VerificacionFallida fallo(ctx.tabla, ctx.registroId, mensajeVerificacion);
        sinEsperar(LogService::error(
            ctx.backend, ctx.entrada(textos.operacionVerificacion, mensajeVerificacion, fallo.what())));
        throw fallo;
    }

    EscrituraFallida fallo(ctx.tabla, ctx.registroId, WriteVerifier::intentosMaximos, ultimoError);
    sinEsperar(LogService::error(
        ctx.backend, ctx.entrada(textos.operacionFallida, fallo.what(), textoDeError(ultimoError))));
    throw fallo;
}

}  // namespace

QCoro::Task<void> WriteVerifier::ejecutar(Backend &backend, std::string modulo,
                                          std::string empresaId, std::string tabla,
                                          std::string registroId, Escritura escribir,
                                          Verificacion verificar) {
    std::string mensaje = "El registro no se encontró en " + tabla + " tras guardar correctamente";
    std::vector<Escritura> pasos{std::move(escribir)};
    co_await ejecutarPasos(Contexto{backend, std::move(modulo), std::move(empresaId),
                                    std::move(tabla), std::move(registroId)},
                           textosSimple, std::move(mensaje), std::move(pasos),
                           &WriteVerifier::verificarConReintentos, std::move(verificar));
}

QCoro::Task<void> WriteVerifier::ejecutarMultipaso(Backend &backend, std::string modulo,
                                                   std::string empresaId, std::string tabla,
                                                   std::string registroId,
                                                   std::vector<Escritura> pasos,
                                                   Verificacion verificar) {
    std::string mensaje = "Verificación multi-paso fallida en " + tabla;
    co_await ejecutarPasos(Contexto{backend, std::move(modulo), std::move(empresaId),
                                    std::move(tabla), std::move(registroId)},
                           textosMultipaso, std::move(mensaje), std::move(pasos),
                           &WriteVerifier::verificarConReintentos, std::move(verificar));
}

}  // namespace qx
