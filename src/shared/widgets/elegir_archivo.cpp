#include "shared/widgets/elegir_archivo.h"

#include "shared/widgets/dialogo_redondeado.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace qx {

QCoro::Task<std::optional<ArchivoElegido>> elegirArchivo(QWidget *padre, QString titulo,
                                                         QString filtro, qint64 maxBytes) {
    QPointer<QFileDialog> d = new QFileDialog(padre, titulo);
    d->setObjectName(QString::fromLatin1(kNombreDialogoAbrir));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilter(filtro);
    d->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    QString elegido;
    QObject::connect(d, &QFileDialog::fileSelected, d,
                     [&elegido](const QString &f) { elegido = f; });
    d->open();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    if (r != QDialog::Accepted || elegido.isEmpty()) co_return std::nullopt;
    ArchivoElegido a;
    a.nombre = QFileInfo(elegido).fileName();
    QFile f(elegido);
    a.tamano = f.size();
    if (f.size() <= maxBytes && f.open(QIODevice::ReadOnly)) a.bytes = f.read(maxBytes);
    co_return a;
}

QCoro::Task<std::vector<ArchivoElegido>> elegirArchivos(QWidget *padre, QString titulo,
                                                        QString filtro, qint64 maxBytes) {
    QPointer<QFileDialog> d = new QFileDialog(padre, titulo);
    d->setObjectName(QString::fromLatin1(kNombreDialogoAbrir));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFiles);
    d->setNameFilter(filtro);
    d->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    QStringList elegidos;
    QObject::connect(d, &QFileDialog::filesSelected, d,
                     [&elegidos](const QStringList &f) { elegidos = f; });
    d->open();
    const int r = co_await esperarCierre(QPointer<QDialog>(d.data()));
    std::vector<ArchivoElegido> todos;
    if (r != QDialog::Accepted) co_return todos;
    for (const QString &ruta : elegidos) {
        ArchivoElegido a;
        a.nombre = QFileInfo(ruta).fileName();
        QFile f(ruta);
        a.tamano = f.size();
        if (f.size() <= maxBytes && f.open(QIODevice::ReadOnly)) a.bytes = f.read(maxBytes);
        todos.push_back(std::move(a));
    }
    co_return todos;
}

}  // namespace qx
