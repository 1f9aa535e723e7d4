#include "shared/widgets/elegir_archivo.h"

#include "shared/widgets/dialogo_redondeado.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace qx {

namespace {

// The program's own open dialog (not the system's, so it is the same everywhere), closing
// itself; it starts in the pictures folder for pictures, in the downloads or documents
// folder for anything else (the first of them that exists, never the working folder).
QPointer<QFileDialog> dialogoAbrirArchivos(QWidget *padre, const QString &titulo,
                                           const QString &filtro, QFileDialog::FileMode modo) {
    QPointer<QFileDialog> d = new QFileDialog(padre, titulo);
    d->setObjectName(QString::fromLatin1(kNombreDialogoAbrir));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(modo);
    d->setNameFilter(filtro);
    const bool fotos = filtro.contains(QLatin1String("*.jpg"), Qt::CaseInsensitive) ||
                       filtro.contains(QLatin1String("*.png"), Qt::CaseInsensitive);
    d->setDirectory(carpetaDelUsuario(fotos ? QStandardPaths::PicturesLocation
                                            : QStandardPaths::DownloadLocation));
    sostenerHojaBajo(d);  // the sheet it was asked from stays open under it
    return d;
}

// The file's name and size, and its bytes when it holds no more than `maxBytes`.
ArchivoElegido leerArchivoElegido(const QString &ruta, qint64 maxBytes) {
    ArchivoElegido a;
    a.nombre = QFileInfo(ruta).fileName();
    QFile f(ruta);
    a.tamano = f.size();
    if (f.size() <= maxBytes && f.open(QIODevice::ReadOnly)) a.bytes = f.read(maxBytes);
    return a;
}

}  // namespace

QString carpetaDelUsuario(QStandardPaths::StandardLocation preferida) {
    for (const auto l : {preferida, QStandardPaths::DownloadLocation,
                         QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation}) {
        const QString c = QStandardPaths::writableLocation(l);
        if (!c.isEmpty() && QFileInfo(c).isDir()) return c;
    }
    return QDir::homePath();
}

namespace {

// Opens `d` and waits for it: the one path chosen, none when cancelled.
QCoro::Task<std::optional<QString>> unaRuta(QPointer<QFileDialog> d) {
    QString elegida;
    QObject::connect(d, &QFileDialog::fileSelected, d,
                     [&elegida](const QString &f) { elegida = f; });
    d->open();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (r != QDialog::Accepted || elegida.isEmpty()) co_return std::nullopt;
    co_return elegida;
}

}  // namespace

QCoro::Task<std::optional<ArchivoElegido>> elegirArchivo(QWidget *padre, QString titulo,
                                                         QString filtro, qint64 maxBytes) {
    QPointer<QFileDialog> d =
        dialogoAbrirArchivos(padre, titulo, filtro, QFileDialog::ExistingFile);
    const std::optional<QString> elegido = co_await unaRuta(d);
    if (!elegido) co_return std::nullopt;
    co_return leerArchivoElegido(*elegido, maxBytes);
}

QCoro::Task<std::vector<ArchivoElegido>> elegirArchivos(QWidget *padre, QString titulo,
                                                        QString filtro, qint64 maxBytes) {
    QPointer<QFileDialog> d =
        dialogoAbrirArchivos(padre, titulo, filtro, QFileDialog::ExistingFiles);
    QStringList elegidos;
    QObject::connect(d, &QFileDialog::filesSelected, d,
                     [&elegidos](const QStringList &f) { elegidos = f; });
    d->open();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    std::vector<ArchivoElegido> todos;
    if (r != QDialog::Accepted) co_return todos;
    for (const QString &ruta : elegidos) todos.push_back(leerArchivoElegido(ruta, maxBytes));
    co_return todos;
}

QCoro::Task<std::optional<QString>>
elegirRutaGuardado(QWidget *padre, QString titulo, QString propuesto, TipoArchivoGuardado tipo) {
    QPointer<QFileDialog> d = new QFileDialog(padre, titulo);
    d->setObjectName(tipo.nombreDialogo);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setNameFilter(tipo.filtro);
    d->setDefaultSuffix(tipo.sufijo);
    // A bare name is proposed in the documents folder, not the working one.
    if (QFileInfo(propuesto).isRelative())
        d->setDirectory(carpetaDelUsuario(QStandardPaths::DocumentsLocation));
    d->selectFile(propuesto);
    sostenerHojaBajo(d);
    co_return co_await unaRuta(d);
}

}  // namespace qx
