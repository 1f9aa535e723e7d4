// The gallery of the chaptered budget list at 1024 × 680 in the light and the dark look
// (budgets in every state, a long title, one without title; the empty period; the
// report's "OK" notice), and the printed pages: the first and last page of the budget
// PDF of a real-world BC3 import, and the first page of the list report. Saved as PNG
// files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/presupuestos/entorno_presupuestos.h"
#include "features/presupuestos/lista_presupuestos_capitulados_screen.h"
#include "features/presupuestos/obra_bc3.h"
#include "shared/bc3/importacion_bc3.h"
#include "shared/printing/presupuesto_capitulado_pdf.h"
#include "shared/printing/presupuestos_capitulados_pdf.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"
#include "support/pdf_galeria.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace qx;
using qxtest::EntornoPresupuestos;
using qxtest::visible;

namespace {

// The number of pages of `pdf` (pdfinfo).
int paginasPdfGaleria(const QByteArray &pdf) {
    // The temporary folder is removed when the function returns, so the copy of the PDF lives just
    // long enough for the tool to read it.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("p.pdf"));
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // Closing flushes the data to disk; pdfinfo is a separate process and would otherwise see a
    // short or empty file.
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {ruta});
    p.waitForFinished(30000);
    // Picks the figure from the line pdfinfo prints, so "Pages:   12" gives 12. When the line is
    // missing the result is 0, which the caller's minimum of 3 pages rejects.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Page `pagina` of `pdf` as `nombre`.png in the gallery (pdftoppm, 90 dpi).
bool paginaPng(const QByteArray &pdf, int pagina, const QString &nombre) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("p.pdf"));
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    // The path has no extension because pdftoppm adds ".png" itself.
    const QString destino = QDir(qxtest::carpetaGaleria()).filePath(nombre);
    QProcess p;
    // First and last page are the same number, so one page is drawn, and -singlefile keeps the
    // page number out of the file's name. At 90 dpi an inch of paper becomes 90 pixels.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("90"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(pagina),
             QStringLiteral("-l"), QString::number(pagina), ruta, destino});
    p.waitForFinished(60000);
    return QFile::exists(destino + QStringLiteral(".png"));
}

// Reads the BC3 sample into a budget and adds what the print needs besides: number, date, client
// and notes. The sample has to give at least one chapter with one item, as the first of each is
// accessed without a check.
PresupuestoCapitulado obraGaleria() {
    const qxtest::ObraBc3 obra = qxtest::obraBc3();
    PresupuestoCapitulado p =
        ImportacionBc3::leer(obra.bytes, QStringLiteral("Peñalver.bc3")).presupuesto;
    p.numero = 14;
    p.fecha = QDateTime(QDate(2026, 3, 14), QTime(10, 0));
    p.clienteNombre = "Comunidad de propietarios Peñalver 12";
    p.notas = "Validez de la oferta: 60 días.\nForma de pago: certificaciones mensuales a 30 días.";
    // Two measured items with their lines, as the editor leaves them.
    Partida &a = p.capitulos[0].partidas[0];
    // Flat measurements, 4 × 2.5 and 3.2 × 2.5, or 10 and 8 in area; the empty last value means
    // that there is no depth.
    a.mediciones = {Medicion{"m1", "Planta baja", 4, 2.5, std::nullopt},
                    Medicion{"m2", "Planta primera", 3.2, 2.5, std::nullopt}};
    return p;
}

// Starts from the default configuration and overrides only the company's details for the printed
// pages.
TenantConfig empresaGaleria() {
    TenantConfig c = TenantConfig::porDefecto();
    c.nombreEmpresa = "Reformas Sol, S.L.";
    c.cif = "B26123456";
    c.direccion = "Avenida de la Paz 41";
    c.cp = "26004";
    c.poblacion = "Logroño";
    c.provincia = "La Rioja";
    c.telefono = "941 22 33 44";
    c.email = "obras@reformassol.es";
    return c;
}

}  // namespace

// Two independent tests. lista() runs once for each look and photographs the screen in the window;
// paginas() runs once, as printed pages have no look, and turns pages of the generated PDFs into
// pictures with an external tool.
class TestGaleriaPresupuestosLista : public QObject {
    Q_OBJECT

    void guardar(const QString &nombre, bool oscuro, const QImage &img) {
        QVERIFY(qxtest::guardarEnGaleria(img, nombre, oscuro));
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void lista_data() { qxtest::filasTemas(); }
    // Creates the budgets, opens the list and photographs it three times: loaded, with the notice
    // of a saved report, and with a search that finds nothing.
    void lista() {
        QFETCH(bool, oscuro);
        QXTheme::segun(oscuro).aplicar();
        EntornoPresupuestos e;
        e.app->sesion().themeMode = oscuro;
        // Title, client, state and amount. The second has neither title nor client and the third a
        // very long title, to show how a row copes with both.
        const std::vector<std::tuple<std::string, std::string, std::string, double>> datos{
            {"Reforma integral de baño y cocina", "Construcciones Pérez S.L.", "aceptado", 18450.5},
            {"", "", "borrador", 0},
            {"Rehabilitación de fachada norte con andamio, limpieza de piedra y tratamiento "
             "hidrófugo de cornisas y balcones",
             "Comunidad de propietarios Peñalver 12", "en_ejecucion", 96320.75},
            {"Cambio de ventanas", "María Jiménez", "enviado", 4210},
            {"Local comercial calle Portales", "", "completado", 32780.4}};
        for (const auto &[titulo, cliente, estado, importe] : datos)
            e.presupuesto([&](PresupuestoCapitulado &p) {
                p.titulo = titulo;
                // An empty name is not assigned, so the budget keeps the client it was created
                // with.
                if (!cliente.empty()) p.clienteNombre = cliente;
                p.estado = estado;
                // A budget has no total to set directly, so the amount is given as the unit price
                // of one item in one chapter. The draft with 0 gets no chapter at all.
                if (importe > 0) {
                    Capitulo c;
                    c.id = nuevoUuid();
                    c.titulo = "Obra";
                    Partida x;
                    x.id = nuevoUuid();
                    x.nombre = "Partida";
                    x.precioUnitario = importe;
                    c.partidas = {x};
                    p.capitulos = {c};
                }
            });
        e.app->router().go(QString(qx::rutas::kGestionPresupuestosCapitulados));
        auto *l = qobject_cast<ListaPresupuestosCapituladosScreen *>(e.pagina());
        QVERIFY(l);
        // Not loading is not enough on its own, since it is also true before the first load
        // begins; at least one load has to have finished.
        QTRY_VERIFY(l->controlador().cargasTerminadas() > 0 && !l->controlador().cargando());
        QTest::qWait(350);
        guardar(QStringLiteral("presupuestos_lista"), oscuro,
                qxtest::fotoLegible(&e.app->ventana()));

        // The report saved: the notice waits for its "OK".
        QTemporaryDir dir;
        const QString destino = dir.filePath(QStringLiteral("informe.pdf"));
        // Takes the place of the save dialog and answers with the fixed path at once. The path is
        // captured by value, because the coroutine is run later by the print service and not here.
        e.app->impresion().guardarComo = [destino](QWidget *, QString,
                                                   QString) -> QCoro::Task<std::optional<QString>> {
            co_return destino;
        };
        l->botonPdf()->click();
        // The file's appearance shows that the report was written; the wait after it leaves time
        // for the notice to be drawn.
        QTRY_VERIFY(QFile::exists(destino));
        QTest::qWait(350);
        guardar(QStringLiteral("presupuestos_lista_informe_guardado"), oscuro,
                qxtest::fotoLegible(&e.app->ventana()));

        // A text that matches none of the titles or clients above, so the list goes empty. The
        // wait that follows lets the filter take effect.
        l->buscador()->setText(QStringLiteral("no hay ninguno así"));
        QTest::qWait(350);
        guardar(QStringLiteral("presupuestos_lista_vacia"), oscuro,
                qxtest::fotoLegible(&e.app->ventana()));
    }

    // The printed pages of the budget of a real-world BC3 and of the list report.
    void paginas() {
        // The pages are drawn by an external program, so a machine without it skips the test
        // instead of failing it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("Falta pdftoppm");
        const QByteArray pdf = PresupuestoCapituladoPdf::buildBytes(
            obraGaleria(), empresaGaleria(), QStringLiteral("www.quexal.es"));
        const int n = paginasPdfGaleria(pdf);
        // With three pages or more, the first and the last are sure to be different pages with
        // others between them.
        QVERIFY(n >= 3);
        QVERIFY(paginaPng(pdf, 1, QStringLiteral("presupuesto_pdf_primera")));
        QVERIFY(paginaPng(pdf, n, QStringLiteral("presupuesto_pdf_ultima")));

        std::vector<PresupuestoCapitulado> lista;
        const char *estados[] = {"borrador", "enviado", "aceptado", "en_ejecucion", "completado"};
        const char *titulos[] = {"Reforma integral de baño y cocina", "",
                                 "Rehabilitación de fachada norte con andamio, limpieza de piedra "
                                 "y tratamiento hidrófugo de cornisas",
                                 "Cambio de ventanas", "Local comercial calle Portales"};
        // 34 budgets, for a report long enough to be worth photographing at both ends.
        for (int i = 0; i < 34; ++i) {
            // Only the first is the full BC3 budget; the others are blank apart from the fields
            // set below.
            PresupuestoCapitulado p = i == 0 ? obraGaleria() : PresupuestoCapitulado{};
            // Numbers fall from 40 to 7, as in a list with the newest first.
            p.numero = 40 - i;
            // Titles and states both repeat every five, so each title always appears with the same
            // state. This also replaces the title the first budget brought from its file.
            p.titulo = titulos[i % 5];
            p.estado = estados[i % 5];
            // Every third budget, from i = 1 (1, 4, 7 and so on), gets no client here. The rest
            // alternate: i = 2 is even and takes the company, i = 3 is odd and takes the person.
            if (i % 3 != 1) p.clienteNombre = i % 2 ? "María Jiménez" : "Construcciones Pérez S.L.";
            // The remainder keeps the day between 28 and 2: i = 26 gives 2 March, and i = 27
            // starts again at 28, so the date is always valid.
            p.fecha = QDateTime(QDate(2026, 3, 28 - (i % 27)), QTime(9, 0));
            lista.push_back(p);
        }
        const QByteArray informe = generarPresupuestosCapituladosPdf(
            QStringLiteral("Reformas Sol, S.L."), lista, QStringLiteral("Marzo 2026"));
        QVERIFY(paginaPng(informe, 1, QStringLiteral("presupuestos_informe_primera")));
        // The last page is found by counting the report's own pages, since their number depends on
        // how the rows are laid out.
        QVERIFY(paginaPng(informe, paginasPdfGaleria(informe),
                          QStringLiteral("presupuestos_informe_ultima")));
    }
};

QTEST_MAIN(TestGaleriaPresupuestosLista)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_presupuestos_lista.moc"
