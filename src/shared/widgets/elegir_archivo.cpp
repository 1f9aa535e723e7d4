#include "shared/widgets/elegir_archivo.h"

#include "shared/widgets/dialog_redondeado.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace qx {

namespace {

// The folder and the name the file dialog shows a path in.
QList<QWidget *> camposDeRutaDelDialogo(QFileDialog *d) {
    return {d->findChild<QComboBox *>(QStringLiteral("lookInCombo")),
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))};
}

// The list of files shows each column's heading and values whole («Última modificación»,
// a size, a date); the name takes the room left.
void columnasEnteras(QFileDialog *d) {
    auto *lista = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!lista) return;
    QHeaderView *cabecera = lista->header();
    cabecera->setStretchLastSection(false);
    cabecera->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < cabecera->count(); ++c)
        cabecera->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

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
    ensancharParaRutas(d, camposDeRutaDelDialogo(d));
    columnasEnteras(d);
    return d;
}

// How much wider `w` must be to show its whole text (0 when it does): a line edit's text
// inside its frame and margins, a combo box's current text and icon in its edit field.
int anchoQueFaltaAlTexto(const QWidget *w) {
    const QFontMetrics fm(w->font());
    if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
        const int marco =
            e->hasFrame() ? 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e)
                          : 0;
        const QMargins m = e->textMargins();
        // QLineEdit keeps 2 pixels each side inside its frame.
        const int sala = e->contentsRect().width() - marco - m.left() - m.right() - 4;
        return std::max(0, fm.horizontalAdvance(e->text()) + 2 - sala);
    }
    if (const auto *c = qobject_cast<const QComboBox *>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.editable = c->isEditable();
        o.frame = c->hasFrame();
        const QRect sala =
            c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        const int icono = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
        return std::max(0, fm.horizontalAdvance(c->currentText()) + icono + 2 - sala.width());
    }
    return 0;
}

void ensancharHastaVerRutas(QDialog *d, const QList<QPointer<QWidget>> &campos) {
    if (!d->isVisible()) return;
    const QScreen *pantalla = d->screen();
    const int tope = pantalla ? pantalla->availableGeometry().width() - 32 : d->width();
    // A few rounds: the width the dialog gains is shared among its columns.
    for (int vuelta = 0; vuelta < 4 && d->width() < tope; ++vuelta) {
        int falta = 0;
        for (const QPointer<QWidget> &c : campos)
            if (c && c->isVisible()) falta = std::max(falta, anchoQueFaltaAlTexto(c));
        if (falta == 0) return;
        d->resize(std::min(tope, d->width() + falta), d->height());
        if (d->layout()) d->layout()->activate();
    }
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

void ensancharParaRutas(QDialog *dialogo, QList<QWidget *> campos) {
    QList<QPointer<QWidget>> vigilados;
    for (QWidget *c : campos)
        if (c) vigilados << QPointer<QWidget>(c);
    QPointer<QDialog> d(dialogo);
    // After the dialog's own handlers have set the new text and laid it out.
    const auto pedir = [d, vigilados] {
        QTimer::singleShot(0, d, [d, vigilados] {
            if (d) ensancharHastaVerRutas(d, vigilados);
        });
    };
    for (const QPointer<QWidget> &c : vigilados) {
        if (auto *e = qobject_cast<QLineEdit *>(c.data()))
            QObject::connect(e, &QLineEdit::textChanged, dialogo, pedir);
        else if (auto *b = qobject_cast<QComboBox *>(c.data()))
            QObject::connect(b, &QComboBox::currentTextChanged, dialogo, pedir);
    }
    // Once shown, when its layout has given each field its width.
    class AlMostrar : public QObject {
    public:
        AlMostrar(QDialog *d, std::function<void()> f) : QObject(d), f_(std::move(f)) {}
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Show) f_();
            return false;
        }

    private:
        std::function<void()> f_;
    };
    dialogo->installEventFilter(new AlMostrar(dialogo, pedir));
    if (dialogo->isVisible()) pedir();
}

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
    ensancharParaRutas(d, camposDeRutaDelDialogo(d));
    columnasEnteras(d);
    co_return co_await unaRuta(d);
}

}  // namespace qx
