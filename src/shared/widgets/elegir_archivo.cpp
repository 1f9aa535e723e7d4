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

}  // namespace qx
