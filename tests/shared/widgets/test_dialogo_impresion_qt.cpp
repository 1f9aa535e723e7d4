// The print dialog: confirmed, the laid-out pages are painted on the chosen printer (a
// queue of a private CUPS scheduler, whose listener reads them back as text); cancelled
// or closed with its window, nothing is printed and the caller gets its answer.

#include "shared/widgets/dialog_impresion_qt.h"

#include "core/platform/fuentes.h"
#include "core/platform/servidor_cups.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/maquetacion.h"
#include "shared/widgets/qx_snack.h"
#include "support/dialogo_abierto.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>

using namespace qxtest::cups;
using namespace qx::impresion;

namespace {

qx::DocumentoImpresion documento() {
    std::vector<BloquePtr> v;
    v.push_back(
        texto(QStringLiteral("Ticket de prueba"), {fuenteImpresa(qx::familias::nunito, 12, 800)}));
    v.push_back(hueco(6));
    v.push_back(
        texto(QStringLiteral("TOTAL 9,95 €"), {fuenteImpresa(qx::familias::nunito, 8.5, 400)}));
    auto m = std::make_shared<Maqueta>(std::move(v), std::make_shared<PoliticaRollo>());
    return {m->pdf(), m, {}};
}

// How much of a path field's text its room leaves out, in pixels (0: it shows whole): a
// line edit's text inside its frame, a combo box's current text and icon in its field.
int anchoCortado(const QWidget *w) {
    const QFontMetrics fm(w->font());
    if (const auto *e = qobject_cast<const QLineEdit *>(w)) {
        QStyleOptionFrame o;
        o.initFrom(e);
        o.rect = e->contentsRect();
        o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
        const QRect sala = e->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &o, e)
                               .marginsRemoved(e->textMargins())
                               .adjusted(2, 0, -2, 0);
        return std::max(0, fm.horizontalAdvance(e->text()) - sala.width());
    }
    const auto *c = qobject_cast<const QComboBox *>(w);
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.frame = c->hasFrame();
    const QRect sala =
        c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
    const int icono = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
    return std::max(0, fm.horizontalAdvance(c->currentText()) + icono - sala.width());
}

// A folder with a long path, as a user's documents folder on a company machine can be.
QString carpetaLarga() {
    const QString ruta =
        QDir(qxtest::carpetaTemporal()).filePath(QStringLiteral("Documentos de la empresa/2026"));
    QDir().mkpath(ruta);
    return ruta;
}

// Starts `mostrar` and returns a flag and the answer that fill in when it completes.
struct EnCurso {
    bool terminado = false;
    bool impreso = false;
};

}  // namespace

class TestDialogoImpresionQt : public QObject {
    Q_OBJECT

    ServidorCups cups_;
    Receptor oficina_, cocina_;
    QString error_;
    bool listo_ = false;

    QCoro::Task<void> lanzar(qx::DialogImpresionQt &d, EnCurso &e,
                             qx::DocumentoImpresion doc = documento()) {
        e.impreso = co_await d.mostrar(QStringLiteral("ticket_T1.pdf"), std::move(doc));
        e.terminado = true;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!ServidorCups::motivoParaNoPoder().isEmpty() || !qxtest::impresion::hayHerramientas())
            return;
        listo_ = cups_.iniciar(error_) && oficina_.escuchar() && cocina_.escuchar() &&
                 cups_.anadirCola(QStringLiteral("Cocina"), cocina_.puerto(), error_, true) &&
                 cups_.anadirCola(QStringLiteral("Oficina"), oficina_.puerto(), error_, true);
    }

    void confirmadoImprimeLasPaginas() {
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(listo_, qPrintable(error_));
        qx::DialogImpresionQt dialogo;
        EnCurso e;
        auto tarea = lanzar(dialogo, e);
        QPrintDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QPrintDialog>()));
        QCOMPARE(d->printer()->printerName(), QStringLiteral("Oficina"));
        d->accept();
        QTRY_VERIFY(e.terminado);
        QVERIFY(e.impreso);
        const QByteArray recibido = oficina_.esperarTrabajo();
        QVERIFY2(recibido.startsWith("%PDF"), recibido.left(20).constData());
        const QStringList texto = qxtest::impresion::textoPdf(recibido);
        QVERIFY2(texto.contains(QStringLiteral("Ticket de prueba")) &&
                     texto.contains(QStringLiteral("TOTAL 9,95 €")),
                 qPrintable(texto.join('\n')));
    }

    // The printer the dialog opens with: the one proposed when installed, never the one
    // to avoid (an invoice is not offered to the kitchen's queue, default or not).
    void impresoraInicial_data() {
        QTest::addColumn<QString>("propuesta");
        QTest::addColumn<QString>("evitada");
        QTest::addColumn<QString>("elegida");
        QTest::newRow("propuesta") << "Cocina"
                                   << ""
                                   << "Cocina";
        QTest::newRow("propuesta sin instalar") << "Otra"
                                                << ""
                                                << "Oficina";
        QTest::newRow("predeterminada evitada") << ""
                                                << "Oficina"
                                                << "Cocina";
        QTest::newRow("evitada no predeterminada") << ""
                                                   << "Cocina"
                                                   << "Oficina";
    }
    void impresoraInicial() {
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(listo_, qPrintable(error_));
        QFETCH(QString, propuesta);
        QFETCH(QString, evitada);
        QFETCH(QString, elegida);
        qx::DocumentoImpresion doc = documento();
        doc.impresoraPropuesta = propuesta;
        doc.impresoraEvitada = evitada;
        qx::DialogImpresionQt dialogo;
        EnCurso e;
        auto tarea = lanzar(dialogo, e, doc);
        QPrintDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QPrintDialog>()));
        QCOMPARE(d->printer()->printerName(), elegida);
        d->reject();
        QTRY_VERIFY(e.terminado);
    }

    void canceladoNoImprime() {
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(listo_, qPrintable(error_));
        qx::DialogImpresionQt dialogo;
        EnCurso e;
        auto tarea = lanzar(dialogo, e);
        QPrintDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QPrintDialog>()));
        d->reject();
        QTRY_VERIFY(e.terminado);
        QVERIFY(!e.impreso);
        QVERIFY(oficina_.nadaMas(800));
    }

    // The dialog shows no underlined shortcut letter, not even after a button renames
    // itself, and no printer type (the system driver's description).
    void sinAtajosNiTipo() {
        qx::DialogImpresionQt dialogo;
        EnCurso e;
        auto tarea = lanzar(dialogo, e);
        QPrintDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QPrintDialog>()));
        const auto marcas = [d] {
            QStringList r;
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->isVisible() && l->text().remove(QStringLiteral("&&")).contains('&'))
                    r << l->text();
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text().remove(QStringLiteral("&&")).contains('&'))
                    r << b->text();
            return r;
        };
        QVERIFY2(marcas().isEmpty(), qPrintable(marcas().join(QStringLiteral(", "))));
        auto *tipo = d->findChild<QLabel *>(QStringLiteral("type"));
        QVERIFY(tipo);
        QVERIFY(!tipo->isVisible());
        // The red line of clashing options keeps its room: it moves nothing when it shows.
        if (auto *conflictos = d->findChild<QLabel *>(QStringLiteral("conflictsLabel")))
            QVERIFY(conflictos->sizePolicy().retainSizeWhenHidden());
        auto *caja = d->findChild<QDialogButtonBox *>();
        QVERIFY(caja);
        for (QAbstractButton *b : caja->buttons())
            if (caja->buttonRole(b) != QDialogButtonBox::AcceptRole &&
                caja->buttonRole(b) != QDialogButtonBox::RejectRole)
                b->click();
        QTRY_VERIFY2(marcas().isEmpty(), qPrintable(marcas().join(QStringLiteral(", "))));
        d->reject();
        QTRY_VERIFY(e.terminado);
        QVERIFY(!e.impreso);
    }

    // Printed to a file: the PDF goes to the documents folder's Quexal folder (made when
    // missing), named after the job, never to the home or the working folder, and the
    // window says where it is.
    void aArchivoEnDocumentos() {
        const QDir casa(qxtest::carpetaTemporal());
        const QByteArray antes = qgetenv("HOME"), configAntes = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", casa.absolutePath().toUtf8());
        qputenv("XDG_CONFIG_HOME", casa.filePath(QStringLiteral(".config")).toUtf8());
        QDir().mkpath(casa.filePath(QStringLiteral("Documents")));
        const QString esperada = casa.filePath(QStringLiteral("Documents/Quexal/ticket_T1.pdf"));
        auto ventana = std::make_unique<QWidget>();
        ventana->resize(900, 600);
        ventana->show();
        qx::DialogImpresionQt dialogo(ventana.get());
        EnCurso e;
        auto tarea = lanzar(dialogo, e);
        QPrintDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QPrintDialog>()));
        auto *impresoras = d->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(impresoras);
        impresoras->setCurrentIndex(impresoras->count() - 1);  // the PDF file, last
        auto *archivo = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(archivo && archivo->isEnabled());
        QCOMPARE(QFileInfo(archivo->text()).absoluteFilePath(), esperada);
        d->accept();
        QTRY_VERIFY(e.terminado);
        qputenv("HOME", antes);
        qputenv("XDG_CONFIG_HOME", configAntes);
        QVERIFY(e.impreso);
        QFile pdf(esperada);
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(esperada));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        if (qxtest::impresion::hayHerramientas()) {
            const QStringList texto = qxtest::impresion::textoPdf(bytes);
            QVERIFY2(texto.contains(QStringLiteral("TOTAL 9,95 €")), qPrintable(texto.join('\n')));
        }
        QLabel *aviso = nullptr;
        QTRY_VERIFY([&] {
            for (auto *l : ventana->findChildren<QLabel *>())
                if (l->isVisible() && l->text().contains(QDir::toNativeSeparators(esperada)))
                    aviso = l;
            return aviso != nullptr;
        }());
        QVERIFY(ventana->findChild<QWidget *>(QLatin1String(qx::snack::nombreAccion)));
    }

    // Qt's own dialogs show a long path whole: the save dialog's folder and name, and the
    // print dialog's file when printing to a PDF file, over a window of the smallest size.
    void rutaLargaEntera_data() {
        QTest::addColumn<bool>("imprimir");
        QTest::newRow("guardar PDF") << false;
        QTest::newRow("imprimir a archivo") << true;
    }
    void rutaLargaEntera() {
        QFETCH(bool, imprimir);
        const QString carpeta = carpetaLarga();
        auto ventana = std::make_unique<QWidget>();
        ventana->resize(884, 561);
        ventana->show();
        QList<QWidget *> campos;
        QDialog *d = nullptr;
        std::optional<QCoro::Task<void>> impresion;
        std::optional<QCoro::Task<std::optional<QString>>> guardado;
        qx::DialogImpresionQt dialogo(ventana.get());
        EnCurso e;
        if (imprimir) {
            impresion.emplace(lanzar(dialogo, e));
            QPrintDialog *p = nullptr;
            QTRY_VERIFY((p = qxtest::dialogoAbierto<QPrintDialog>()));
            auto *impresoras = p->findChild<QComboBox *>(QStringLiteral("printers"));
            QVERIFY(impresoras);
            impresoras->setCurrentIndex(impresoras->count() - 1);  // the PDF file, last
            auto *archivo = p->findChild<QLineEdit *>(QStringLiteral("filename"));
            QVERIFY(archivo && archivo->isEnabled());
            archivo->setText(QDir(carpeta).filePath(QStringLiteral("factura_F2026-0001.pdf")));
            campos << archivo;
            d = p;
        } else {
            guardado.emplace(qx::elegirRutaPdf(
                ventana.get(), QStringLiteral("Guardar PDF"),
                QDir(carpeta).filePath(QStringLiteral("presupuesto_P2026-0001.pdf"))));
            QFileDialog *f = nullptr;
            QTRY_VERIFY(
                (f = qobject_cast<QFileDialog *>(qxtest::dialogoAbierto("dialogoGuardarPdf"))));
            auto *en = f->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
            QVERIFY(en);
            QTRY_VERIFY(en->currentText().endsWith(QStringLiteral("empresa/2026")));
            campos << en << f->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            d = f;
        }
        for (QWidget *c : std::as_const(campos)) {
            QVERIFY(c);
            QTRY_VERIFY2(
                anchoCortado(c) == 0,
                qPrintable(
                    QStringLiteral("%1 corta %2 px").arg(c->objectName()).arg(anchoCortado(c))));
        }
        d->reject();
        if (imprimir) QTRY_VERIFY(e.terminado);
    }

    // The window closes while the dialog is open: the dialog goes with it and the
    // caller is answered "not printed" instead of waiting for ever.
    void ventanaCerradaResponde() {
        QXTEST_CUPS_REQUERIDO();
        QVERIFY2(listo_, qPrintable(error_));
        auto ventana = std::make_unique<QWidget>();
        ventana->show();
        qx::DialogImpresionQt dialogo(ventana.get());
        EnCurso e;
        auto tarea = lanzar(dialogo, e);
        QTRY_VERIFY(ventana->findChild<QPrintDialog *>());
        ventana.reset();
        QTRY_VERIFY(e.terminado);
        QVERIFY(!e.impreso);
    }
};

QTEST_MAIN(TestDialogoImpresionQt)
#include "test_dialogo_impresion_qt.moc"
