#include "core/platform/fuentes.h"

#include "core/util/categorias_log.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QtMath>

namespace qx {

QStringList registrarFuentes() {
    // Font registration is done on the UI thread before any screen is built; the
    // function-local static makes the file scan happen once.
    static const QStringList registradas = [] {
        QStringList familiasVistas;
        QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList archivos;
        while (it.hasNext()) archivos << it.next();
        archivos.sort();  // a stable order, whatever the resource tree gives
        for (const QString &archivo : archivos) {
            const int id = QFontDatabase::addApplicationFont(archivo);
            if (id < 0) {
                qCWarning(lcPlataforma, "No se pudo cargar la fuente %s", qPrintable(archivo));
                continue;
            }
            for (const QString &f : QFontDatabase::applicationFontFamilies(id))
                if (!familiasVistas.contains(f)) familiasVistas << f;
        }
        return familiasVistas;
    }();
    return registradas;
}

QFont fuente(const QString &familia, qreal px, int peso, qreal espaciado) {
    registrarFuentes();
    QFont f(familia);
    f.setPixelSize(qMax(1, qRound(px)));
    f.setWeight(static_cast<QFont::Weight>(peso));
    if (!qFuzzyIsNull(espaciado)) f.setLetterSpacing(QFont::AbsoluteSpacing, espaciado);
    return f;
}

}  // namespace qx
