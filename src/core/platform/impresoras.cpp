/*
 * Turns documents into print jobs or files in a folder, and opens paths with the system's
 * programs. imprimir and enviarCrudo check the printer's name against listar before lp() feeds the
 * bytes to a child process. Without an lp program or PDF bytes, imprimir paints the model through
 * pintarEn; raw bytes have no such second route. Job titles and file names are sanitised on the
 * way, while a printer's name must match an installed one exactly.
 */
#include "core/platform/impresoras.h"

#include <QCoro/QCoroProcess>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace qx {

namespace {

// Plain ASCII ranges on purpose: QChar's own letter test would also accept accented letters, which
// nombreArchivoSeguro admits separately.
bool caracterSeguro(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '_' || u == '.';
}

// Replaces one for one, so the length never changes and only an empty text gives an empty result.
QString soloSeguros(const QString &texto) {
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) r += caracterSeguro(c) ? c : QLatin1Char('_');
    return r;
}

}  // namespace

QString nombreArchivoSeguro(const QString &propuesto, int maximo) {
    // Letters of any script, digits and inner blanks are kept ("albarán_A2025-0012.pdf",
    // "factura proforma_FP2025-0003.pdf"); every other character, separators and control
    // characters included, becomes "_". Runs of dots shrink to one, so ".." never stays.
    QString limpio;
    limpio.reserve(propuesto.size());
    for (const QChar c : propuesto) {
        // Looks at single UTF-16 units: an emoji, being a surrogate pair, becomes "__", and an
        // accent stored as a separate combining mark becomes "_".
        const bool letra = c.isLetterOrNumber() && !c.isSurrogate() && c.unicode() > 0x7F;
        QChar r = caracterSeguro(c) || letra || c == QLatin1Char(' ') ? c : QLatin1Char('_');
        // Compares with what has been kept so far: "../../x" gives "._._x" here and "_._x" once
        // the leading dot is dropped.
        if (r == QLatin1Char('.') && limpio.endsWith(QLatin1Char('.'))) continue;
        limpio += r;
    }
    // Trimmed before the dots are dropped, so that a dot behind leading blanks is found too.
    limpio = limpio.trimmed();
    while (limpio.startsWith(QLatin1Char('.'))) limpio.remove(0, 1);
    QString raiz = limpio;
    QString extension;
    const qsizetype punto = limpio.lastIndexOf(QLatin1Char('.'));
    if (punto > 0) {
        raiz = limpio.left(punto);
        extension = limpio.mid(punto);  // with its dot
    }
    // The limit counts the dot, so an extension has at most nine characters after it. In "Sr.
    // García" the tail holds a blank and stays in the name.
    if (extension.size() > 10 || extension.contains(QLatin1Char(' '))) {
        raiz = limpio;  // not an extension: part of the name
        extension.clear();
    }
    // A name ending in a blank or a dot is not kept as written on every system.
    while (raiz.endsWith(QLatin1Char(' ')) || raiz.endsWith(QLatin1Char('.'))) raiz.chop(1);
    if (raiz.isEmpty()) raiz = QStringLiteral("documento");
    // Raises a limit too small for the extension so that one character of the stem still fits: 3
    // with ".pdf" becomes 5.
    maximo = std::max(maximo, int(extension.size()) + 1);
    // With a limit of 80 and ".pdf" the stem keeps 76 characters. The cut may leave a blank or dot
    // at its end, hence the second clean-up below.
    if (raiz.size() + extension.size() > maximo) raiz.truncate(maximo - extension.size());
    while (raiz.endsWith(QLatin1Char(' ')) || raiz.endsWith(QLatin1Char('.'))) raiz.chop(1);
    return raiz + extension;
}

QString nombreArchivoPeriodo(const QString &prefijo, const QString &leyenda) {
    QString periodo = leyenda.toLower();
    periodo.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The extension is added before sanitising so that the length cut counts it and spares it.
    return nombreArchivoSeguro(prefijo + periodo + QStringLiteral(".pdf"));
}

QString rutaEnCarpeta(const QDir &carpeta, const QString &nombre) {
    // QDir returns an absolute name unchanged, ignoring the folder; with separators already turned
    // into "_", the name cannot be one.
    return carpeta.absoluteFilePath(nombreArchivoSeguro(nombre));
}

QString nombreTrabajoSeguro(const QString &propuesto) {
    QString r = soloSeguros(propuesto).left(64);
    return r.isEmpty() ? QStringLiteral("Quexal") : r;
}

bool pintarEn(QPagedPaintDevice &dispositivo, const Imprimible &documento) {
    if (documento.paginas() < 1) return false;
    auto *impresora = dynamic_cast<QPrinter *>(&dispositivo);
    // Puts the origin at the paper's corner instead of the printable area's, which is where
    // Imprimible expects it.
    if (impresora) impresora->setFullPage(true);
    QPainter pintor;
    for (int i = 0; i < documento.paginas(); ++i) {
        const QSizeF tamano = documento.tamanoPagina(i);
        // Size and margins are set before the page is started, since they apply to the page begun
        // next. ExactMatch keeps an odd size, such as a roll's, from being taken for a near
        // standard one.
        dispositivo.setPageSize(
            QPageSize(tamano, QPageSize::Point, QString(), QPageSize::ExactMatch));
        dispositivo.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // begin() already opens the first page; calling newPage() for it too would leave a blank
        // sheet.
        if (i == 0) {
            if (!pintor.begin(&dispositivo)) return false;
        } else if (!dispositivo.newPage()) {
            pintor.end();
            return false;
        }
        pintor.resetTransform();
        // Maps one unit to one point: at 600 dpi the factor is 600 / 72 ≈ 8.33. Without the reset
        // above, each page would multiply its scale by the previous one's.
        pintor.scale(dispositivo.logicalDpiX() / 72.0, dispositivo.logicalDpiY() / 72.0);
        pintor.fillRect(QRectF(QPointF(0, 0), tamano), Qt::white);
        documento.pintarPagina(pintor, i);
    }
    return pintor.end();
}

ImpresorasSistema::ImpresorasSistema(QString lp) : lp_(std::move(lp)) {
    // Stays empty when no lp is found, which is what imprimir and enviarCrudo test.
    if (lp_.isEmpty()) lp_ = QStandardPaths::findExecutable(QStringLiteral("lp"));
}

QCoro::Task<std::vector<ImpresoraSistema>> ImpresorasSistema::listar() {
    std::vector<ImpresoraSistema> lista;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
        lista.push_back({info.printerName(), info.isDefault()});
    co_return lista;
}

// The match is exact, case and blanks included; trimming serves only to reject a blank name.
QCoro::Task<bool> ImpresorasSistema::instalada(const QString &impresora) {
    if (impresora.trimmed().isEmpty()) co_return false;
    for (const ImpresoraSistema &i : co_await listar())
        if (i.nombre == impresora) co_return true;
    co_return false;
}

// The reference parameters stay valid across the waits because the callers hold the strings in
// their own coroutine frames and await this at once.
QCoro::Task<bool> ImpresorasSistema::lp(const QString &impresora, const QString &trabajo,
                                        const QStringList &opciones, QByteArray datos) {
    QProcess proceso;
    proceso.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList argumentos{QStringLiteral("-d"), impresora, QStringLiteral("-t"),
                           nombreTrabajoSeguro(trabajo)};
    argumentos += opciones;
    // No file: lp reads the job from its standard input, so nothing is written to disk.
    auto p = qCoro(proceso);
    const bool iniciado = co_await p.start(lp_, argumentos);
    if (!iniciado) co_return false;
    proceso.write(datos);
    // Closing the channel once the data is written gives lp its end of input; otherwise it would
    // keep waiting for more until the time limit below.
    proceso.closeWriteChannel();
    const bool terminado = co_await p.waitForFinished(std::chrono::seconds(30));
    if (!terminado) {
        proceso.kill();
        proceso.waitForFinished(1000);
        co_return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    co_return proceso.exitStatus() == QProcess::NormalExit &&proceso.exitCode() == 0;
}

QCoro::Task<bool> ImpresorasSistema::imprimir(QString impresora, QString trabajo,
                                              DocumentoImpresion documento) {
    const bool hay = co_await instalada(impresora);
    if (!hay) co_return false;
    // lp's answer is final: a job it refuses is not tried again through QPrinter.
    if (!lp_.isEmpty() && !documento.pdf.isEmpty())
        co_return co_await lp(impresora, trabajo, QStringList(), std::move(documento.pdf));
    if (!documento.modelo) co_return false;
    QPrinter impresoraQt(QPrinter::HighResolution);
    impresoraQt.setPrinterName(impresora);
    if (!impresoraQt.isValid()) co_return false;
    impresoraQt.setDocName(nombreTrabajoSeguro(trabajo));
    co_return pintarEn(impresoraQt, *documento.modelo);
}

QCoro::Task<bool> ImpresorasSistema::enviarCrudo(QString impresora, QString trabajo,
                                                 QByteArray datos) {
    if (lp_.isEmpty()) co_return false;
    const bool hay = co_await instalada(impresora);
    if (!hay) co_return false;
    // Asks CUPS to pass the bytes on without its filters, as printer commands need.
    const QStringList crudo{QStringLiteral("-o"), QStringLiteral("raw")};
    co_return co_await lp(impresora, trabajo, crudo, std::move(datos));
}

CompartirEnCarpeta::CompartirEnCarpeta(QDir carpeta) : carpeta_(std::move(carpeta)) {}

namespace {

AbridorCarpetas &abridorCarpetasInstalado() {
    static AbridorCarpetas abridor;
    return abridor;
}

}  // namespace

// Blocks the calling thread while it asks, up to three seconds and one more after a kill.
bool hayProgramaQueAbra(const QString &ruta) {
#if defined(Q_OS_LINUX)
    // The system's opener starts without waiting for the program it hands the path to, and
    // answers true even when none is set for that kind: the desktop is asked first.
    const QString consulta = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (consulta.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    const QString tipo = QFileInfo(ruta).isDir() ? QStringLiteral("inode/directory")
                                                 : QMimeDatabase().mimeTypeForFile(ruta).name();
    QProcess p;
    p.start(consulta, {QStringLiteral("query"), QStringLiteral("default"), tipo});
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           !p.readAllStandardOutput().trimmed().isEmpty();
#else
    // Elsewhere nothing is asked beforehand, and openUrl's own answer decides in
    // abrirConElSistema.
    Q_UNUSED(ruta);
    return true;
#endif
}

bool abrirConElSistema(const QString &ruta) {
    return hayProgramaQueAbra(ruta) && QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
}

bool abrirCarpeta(const QString &carpeta) {
    // An installed opener decides alone: neither the check for a program nor the system's opener
    // runs.
    if (const AbridorCarpetas &a = abridorCarpetasInstalado()) return a(carpeta);
    return abrirConElSistema(carpeta);
}

AbridorCarpetas instalarAbridorCarpetas(AbridorCarpetas abridor) {
    // A moved-from std::function has no specified content; the assignment that follows gives it a
    // definite one, empty when the system's opener is wanted again.
    AbridorCarpetas anterior = std::move(abridorCarpetasInstalado());
    abridorCarpetasInstalado() = std::move(abridor);
    return anterior;
}

QDir CompartirEnCarpeta::carpetaPorDefecto() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Quexal"));
}

QCoro::Task<QString> CompartirEnCarpeta::compartir(QString nombreArchivo, QByteArray pdf) {
    // mkpath(".") makes the folder itself, with its missing parents.
    if (!carpeta_.exists() && !carpeta_.mkpath(QStringLiteral(".")))
        throw std::runtime_error(
            ("No se pudo crear la carpeta " + carpeta_.absolutePath()).toStdString());
    const QString ruta = rutaEnCarpeta(carpeta_, nombreArchivo);
    QSaveFile archivo(ruta);
    // The tests run in order, and a failure before commit() discards the temporary file, so an
    // earlier file of the same name stays whole. On success that file is replaced.
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(pdf) != pdf.size() ||
        !archivo.commit())
        throw std::runtime_error(("No se pudo guardar " + ruta).toStdString());
    co_return ruta;
}

}  // namespace qx
