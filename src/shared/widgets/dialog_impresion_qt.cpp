#include "shared/widgets/dialog_impresion_qt.h"

#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/qx_snack.h"

#include <QCoro/QCoroSignal>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace qx {

namespace {

// "Print to file" writes where every PDF the program saves goes (the documents folder's
// Quexal folder), never to the home or the working folder. The folder is made once the
// file is chosen as the destination: the dialog refuses a file in a missing folder.
void proponerArchivo(QPrintDialog &dialogo, const QString &trabajo) {
    auto *archivo = dialogo.findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!archivo) return;
    const QDir carpeta = CompartirEnCarpeta::carpetaPorDefecto();
    QString nombre = trabajo;
    if (!nombre.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        nombre += QStringLiteral(".pdf");
    archivo->setText(rutaEnCarpeta(carpeta, nombre));
    auto crear = [archivo, carpeta] {
        if (archivo->isEnabled()) carpeta.mkpath(QStringLiteral("."));
    };
    if (auto *impresoras = dialogo.findChild<QComboBox *>(QStringLiteral("printers")))
        QObject::connect(impresoras, &QComboBox::currentIndexChanged, archivo, crear);
    crear();
}

// A text without its shortcut marks: a single "&" goes; a doubled one, a literal "&",
// stays doubled, so that the text can be cleaned again and still shows one.
QString sinMarcaDeAtajo(const QString &texto) {
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != QLatin1Char('&')) {
            r += texto[i];
        } else if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('&')) {
            r += QStringLiteral("&&");
            ++i;
        }
    }
    return r;
}

void quitarMarcas(QAbstractButton *b) {
    if (b->text().contains(QLatin1Char('&'))) b->setText(sinMarcaDeAtajo(b->text()));
}

// The system dialog in the program's own manner: no underlined shortcut letters (the
// counter is worked by touch, and no other screen shows them), and no printer "type",
// the system driver's own description («Local Raw Printer»): a printer is named as it is
// installed. A button that renames itself when pressed («Opciones >>») loses its marks
// again. The red line Qt shows over the options when two of them clash keeps its room
// while hidden: its coming and going does not move the buttons under the finger.
void sinAtajosNiTipo(QPrintDialog &dialogo) {
    if (auto *conflictos = dialogo.findChild<QLabel *>(QStringLiteral("conflictsLabel"))) {
        QSizePolicy sitio = conflictos->sizePolicy();
        sitio.setRetainSizeWhenHidden(true);
        conflictos->setSizePolicy(sitio);
    }
    // A label shows marks only with a buddy; without one, an "&" is the printer's own text.
    for (QLabel *l : dialogo.findChildren<QLabel *>())
        if (l->buddy() && l->text().contains(QLatin1Char('&')))
            l->setText(sinMarcaDeAtajo(l->text()));
    for (QAbstractButton *b : dialogo.findChildren<QAbstractButton *>()) {
        quitarMarcas(b);
        QObject::connect(b, &QAbstractButton::clicked, b,
                         [b] { QTimer::singleShot(0, b, [b] { quitarMarcas(b); }); });
    }
    if (auto *tipo = dialogo.findChild<QLabel *>(QStringLiteral("type"))) {
        tipo->hide();
        // Its caption («Tipo:») is the label of the same group that Qt's form names so.
        if (QWidget *grupo = tipo->parentWidget())
            if (auto *titulo = grupo->findChild<QLabel *>(QStringLiteral("label_3"),
                                                          Qt::FindDirectChildrenOnly))
                titulo->hide();
    }
}

}  // namespace

QCoro::Task<bool> DialogImpresionQt::mostrar(QString trabajo, DocumentoImpresion documento) {
    if (!documento.modelo || documento.modelo->paginas() < 1) co_return false;
    auto impresora = std::make_shared<QPrinter>(QPrinter::HighResolution);
    impresora->setDocName(nombreTrabajoSeguro(trabajo));
    impresora->setPageSize(QPageSize(documento.modelo->tamanoPagina(0), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
    const QStringList instaladas = QPrinterInfo::availablePrinterNames();
    if (!documento.impresoraPropuesta.isEmpty() &&
        instaladas.contains(documento.impresoraPropuesta))
        impresora->setPrinterName(documento.impresoraPropuesta);
    else if (!documento.impresoraEvitada.isEmpty() &&
             impresora->printerName() == documento.impresoraEvitada)
        for (const QString &otra : instaladas)
            if (otra != documento.impresoraEvitada) {
                impresora->setPrinterName(otra);
                break;
            }
    // Over the sheet it was asked from, which stays open under it.
    QPointer<QWidget> sobre = padreDeVentanaPropia(padre_.data());
    auto *dialogo = new QPrintDialog(impresora.get(), sobre.data());
    dialogo->setObjectName(QStringLiteral("dialogoImpresion"));
    dialogo->setWindowTitle(QStringLiteral("Imprimir"));
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    proponerArchivo(*dialogo, impresora->docName());
    sinAtajosNiTipo(*dialogo);
    ensancharParaRutas(dialogo, {dialogo->findChild<QLineEdit *>(QStringLiteral("filename"))});
    sostenerHojaBajo(dialogo);
    auto espera = std::make_unique<detalle::EsperaDialog>(dialogo);
    int resultado = QDialog::Rejected;
    auto respuesta = [&](int r) { resultado = r; };
    QObject::connect(espera.get(), &detalle::EsperaDialog::respuesta, espera.get(), respuesta);
    dialogo->open();
    if (!espera->respondida()) co_await qCoro(espera.get(), &detalle::EsperaDialog::respuesta);
    if (resultado != QDialog::Accepted) co_return false;
    // The laid-out pages themselves are painted on the chosen printer.
    const bool hecho = pintarEn(*impresora, *documento.modelo);
    if (hecho && impresora->outputFormat() == QPrinter::PdfFormat)
        avisarPdfGuardado(sobre ? sobre.data() : padre_.data(), impresora->outputFileName());
    co_return hecho;
}

QCoro::Task<std::optional<QString>> elegirRutaPdf(QWidget *padre, QString titulo,
                                                  QString propuesto) {
    return elegirRutaGuardado(padre, std::move(titulo), std::move(propuesto),
                              {QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"),
                               QStringLiteral("dialogoGuardarPdf")});
}

}  // namespace qx
