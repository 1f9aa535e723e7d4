#pragma once
// Running a downloaded installer: checking its code signature against the publisher
// the installation expects, and starting it without waiting for it.
//
// Both are interfaces so that the update flow can be tested with fakes. The system's
// verifier answers "not verified" on any platform where this program cannot check a
// code signature (this one included), so no installer is ever started there.

#include <QString>
#include <QStringList>

#include <memory>

namespace qx {

struct ResultadoFirma {
    bool valida = false;
    QString motivo;  // why it is not valid (Spanish, shown to the user)
};

class VerificadorFirma {
public:
    virtual ~VerificadorFirma() = default;
    // Whether `archivo` carries a valid code signature issued to `editorEsperado`. An
    // empty `editorEsperado` never verifies.
    virtual ResultadoFirma verificar(const QString &archivo, const QString &editorEsperado) = 0;
};

class LanzadorProcesos {
public:
    virtual ~LanzadorProcesos() = default;
    // Starts `programa` with `argumentos` and does not wait for it. False when it
    // could not be started.
    virtual bool iniciarSinEsperar(const QString &programa, const QStringList &argumentos) = 0;
};

// The verifier of this system.
std::shared_ptr<VerificadorFirma> verificadorFirmaSistema();
// Starts processes detached (QProcess::startDetached).
std::shared_ptr<LanzadorProcesos> lanzadorProcesosSistema();

namespace firma {
inline constexpr const char *sinEditor = "No hay ningún editor del instalador configurado";
inline constexpr const char *noVerificable = "No se pudo verificar la firma del instalador";
}  // namespace firma

}  // namespace qx
