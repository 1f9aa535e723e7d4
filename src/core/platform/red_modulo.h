#pragma once
// What the network module (src/modulos/red) gives the program, through the C functions
// named below. Only the types of red.h and Qt Core cross the boundary; everything here is
// inline, as the module sees no symbol of the program.

#include "core/platform/red.h"

namespace qx::modulo_red {

// A request in flight.
class Envio {
public:
    virtual ~Envio() = default;
    // Ends it: the answer comes as a network failure.
    virtual void cancelar() = 0;
    // Ends it with no answer and no further call of its observer.
    virtual void abandonar() = 0;
};

class Peticiones {
public:
    virtual ~Peticiones() = default;
    // Starts `peticion`; `fin` is called once with the answer, from the event loop.
    virtual std::shared_ptr<Envio> enviar(const PeticionRed &peticion, ObservadorRed *observador,
                                          std::function<void(RespuestaRed)> fin) = 0;
    // Deletes it from the event loop; requests still running are dropped.
    virtual void soltar() = 0;
};

class Socket {
public:
    virtual ~Socket() = default;
    virtual void abrir(const QUrl &url) = 0;
    virtual void enviarTexto(const QString &texto) = 0;
    virtual void cerrar() = 0;
    virtual void abortar() = 0;
    virtual void olvidarEventos() = 0;
    // Deletes it from the event loop, with no further event.
    virtual void soltar() = 0;
};

// qx_red_peticiones
using CrearPeticiones = Peticiones *(*)();
// qx_red_socket
using CrearSocket = Socket *(*)(std::shared_ptr<EventosWebSocket> eventos);
// qx_red_credenciales
using ComprobarCredenciales = CredencialesTls (*)(const QByteArray &cadenaPem,
                                                  const QByteArray &clavePem);

}  // namespace qx::modulo_red
