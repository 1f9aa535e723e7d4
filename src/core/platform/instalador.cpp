#include "core/platform/instalador.h"

#include <QProcess>

namespace qx {

namespace {

// No code-signature check is available to this program here: every file is "not
// verified", whatever it holds.
class VerificadorSinSoporte : public VerificadorFirma {
public:
    ResultadoFirma verificar(const QString &archivo, const QString &editorEsperado) override {
        (void)archivo;
        if (editorEsperado.trimmed().isEmpty()) return {false, QString::fromUtf8(firma::sinEditor)};
        return {false, QString::fromUtf8(firma::noVerificable)};
    }
};

class LanzadorSistema : public LanzadorProcesos {
public:
    bool iniciarSinEsperar(const QString &programa, const QStringList &argumentos) override {
        return QProcess::startDetached(programa, argumentos);
    }
};

}  // namespace

std::shared_ptr<VerificadorFirma> verificadorFirmaSistema() {
    return std::make_shared<VerificadorSinSoporte>();
}

std::shared_ptr<LanzadorProcesos> lanzadorProcesosSistema() {
    return std::make_shared<LanzadorSistema>();
}

}  // namespace qx
