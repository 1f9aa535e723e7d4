#pragma once
// Validation of a registration envelope against the tax agency's published schemas with
// xmllint. The request inside the SOAP body is validated on its own (the envelope's
// namespace has no schema among them). Without xmllint or the schemas the check says
// so and skips, except under CI (CI=true), where it fails.

#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace qxtest {

inline QString carpetaEsquemasAeat() {
    const QStringList candidatas = {
        qEnvironmentVariable("QUEXAL_AEAT_XSD_DIR"),
        QStringLiteral(QUEXAL_SOURCE_DIR "/tests/shared/services/verifactu/aeat"),
        QStringLiteral(QUEXAL_SOURCE_DIR "/../shared/aeat"),
    };
    for (const QString &c : candidatas)
        if (!c.isEmpty() && QFile::exists(c + "/SuministroLR.xsd")) return c;
    return {};
}

// The request of `envelope` as a document of its own, the namespaces declared on it.
inline QByteArray peticionDelSobre(const QByteArray &envelope) {
    const QString t = QString::fromUtf8(envelope);
    const qsizetype ini = t.indexOf("<sfLR:RegFactuSistemaFacturacion");
    const QString fin = "</sfLR:RegFactuSistemaFacturacion>";
    const qsizetype fi = t.indexOf(fin);
    if (ini < 0 || fi < 0) return {};
    QString cuerpo = t.mid(ini, fi + fin.size() - ini);
    static const QRegularExpression ns("xmlns:(sfLR|sf)=\"[^\"]*\"");
    QStringList decl;
    auto it = ns.globalMatch(t);
    while (it.hasNext()) decl << it.next().captured(0);
    cuerpo.replace("<sfLR:RegFactuSistemaFacturacion>",
                   "<sfLR:RegFactuSistemaFacturacion " + decl.join(' ') + ">");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + cuerpo.toUtf8();
}

// Empty when valid, else xmllint's complaint; none when the check cannot run here.
inline std::optional<QString> erroresXsd(const QByteArray &envelope) {
    const QString carpeta = carpetaEsquemasAeat();
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (carpeta.isEmpty() || xmllint.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(xmllint, {"--noout", "--schema", carpeta + "/SuministroLR.xsd", "-"});
    p.write(peticionDelSobre(envelope));
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) return QString("xmllint no terminó");
    if (p.exitCode() == 0) return QString();
    return QString::fromUtf8(p.readAllStandardError());
}

}  // namespace qxtest

// Validates `xml` (a QByteArray) or skips/fails as described above.
#define QX_VALIDAR_XSD(xml)                                                                        \
    do {                                                                                           \
        const auto errores_ = qxtest::erroresXsd(xml);                                             \
        if (!errores_) {                                                                           \
            if (qEnvironmentVariable("CI") == "true")                                              \
                QFAIL("xmllint o los esquemas de la AEAT faltan en CI");                           \
            QSKIP("xmllint (libxml2-utils) o los esquemas de la AEAT no están: sin validar");      \
        }                                                                                          \
        QVERIFY2(errores_->isEmpty(), qPrintable(*errores_ + "\n" + QString::fromUtf8(xml)));      \
    } while (false)
