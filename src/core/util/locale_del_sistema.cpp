#include "core/util/locale_del_sistema.h"

#include <QByteArray>
#include <QLocale>
#include <QtGlobal>

#include <mutex>

namespace qx {

void leerLocaleDelSistemaEnEspanol() {
    static std::once_flag una;
    std::call_once(una, [] {
        // LC_ALL comes before every other variable Qt reads the locale from.
        const bool habia = qEnvironmentVariableIsSet("LC_ALL");
        const QByteArray antes = qgetenv("LC_ALL");
        qputenv("LC_ALL", QByteArrayLiteral("es_ES.UTF-8"));
        (void)QLocale::system().name();
        if (habia)
            qputenv("LC_ALL", antes);
        else
            qunsetenv("LC_ALL");
    });
}

}  // namespace qx
