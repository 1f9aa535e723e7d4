// The chaptered budget list as the program composes it (QuexalApp on an embedded
// backend): a real-world BC3 budget of a few hundred concepts imported from the list
// (chapter totals equal to their stated prices, accents intact, its PDF across several
// pages), imports that fail storing nothing, creating and deleting with their failures
// shown, the periods (a custom range ending on a clock-change day), the search and the
// list report.

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "features/presupuestos/dialog_partida.h"
#include "features/presupuestos/entorno_presupuestos.h"
#include "features/presupuestos/lista_presupuestos_capitulados_screen.h"
#include "features/presupuestos/obra_bc3.h"
#include "features/presupuestos/presupuesto_capitulado_card.h"
#include "shared/printing/presupuesto_capitulado_pdf.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"
#include "support/raton_x11.h"
#include "support/ventana_colocada.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <ctime>

using namespace qx;
using qxtest::dialogoAbierto;
using qxtest::EntornoPresupuestos;
using qxtest::esperar;
using qxtest::visible;

namespace {

const char *kTablaLista = "presupuestos_capitulados";
const std::string kCrearLista = "crear_presupuesto_capitulado";

class CompartirListaPrueba final : public Compartir {
public:
    QStringList nombres;
    QByteArray ultimo;
    QCoro::Task<QString> compartir(QString nombre, QByteArray pdf) override {
        nombres << nombre;
        ultimo = pdf;
        co_return QStringLiteral("/compartidos/") + nombre;
    }
};

// Answers the toolkit's open dialog with `ruta`.
bool responderAbrirLista(const QString &ruta) {
    QFileDialog *d = nullptr;
    for (int i = 0; i < 300 && !d; ++i) {
        d = dialogoAbierto<QFileDialog>(kNombreDialogoAbrir);
        if (!d) QTest::qWait(10);
    }
    if (!d) return false;
    d->selectFile(ruta);
    QMetaObject::invokeMethod(d, "accept");
    return true;
}

QString escribirArchivo(const QTemporaryDir &dir, const QString &nombre, const QByteArray &bytes) {
    const QString ruta = dir.filePath(nombre);
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return ruta;
}

// The text of a PDF (pdftotext -layout) and its number of pages.
QString textoPdf(const QByteArray &pdf, int *paginas = nullptr) {
    QTemporaryDir dir;
    const QString ruta = escribirArchivo(dir, QStringLiteral("p.pdf"), pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ruta, QStringLiteral("-")});
    p.waitForFinished(30000);
    QString texto = QString::fromUtf8(p.readAllStandardOutput());
    if (paginas) *paginas = int(texto.count(QLatin1Char('\f')));
    // Ligatures spelt out ("fi"), each run of blanks one blank.
    static const QRegularExpression blancos(QStringLiteral("[ \t]+"));
    return texto.normalized(QString::NormalizationForm_KC).replace(blancos, QStringLiteral(" "));
}

PresupuestoCapitulado fechado(EntornoPresupuestos &e, const QString &isoUtc, std::string titulo,
                              std::optional<std::string> cliente = std::nullopt,
                              std::string estado = "borrador") {
    return e.presupuesto([&](PresupuestoCapitulado &p) {
        p.fecha = *leerFechaIso(isoUtc.toStdString());
        p.titulo = std::move(titulo);
        p.clienteNombre = std::move(cliente);
        p.estado = std::move(estado);
    });
}

}  // namespace

class TestListaPresupuestos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPresupuestos> e_;
    std::shared_ptr<CompartirListaPrueba> compartir_;
    QString guardarEn_;
    QString propuesto_;

    ListaPresupuestosCapituladosScreen *
    abrirLista(const QString &ruta = QString(qx::rutas::kGestionPresupuestosCapitulados)) {
        e_->app->router().go(ruta);
        auto *l = qobject_cast<ListaPresupuestosCapituladosScreen *>(e_->pagina());
        if (!l) return nullptr;
        // The years offered first, then the budgets.
        [&] { QTRY_VERIFY(l->controlador().cargasTerminadas() > 0); }();
        return l;
    }
    std::vector<QString> numerosMostrados(QWidget *l) {
        QCoreApplication::processEvents();
        std::vector<QString> r;
        for (auto *t : l->findChildren<PresupuestoCapituladoCard *>())
            if (t->isVisible()) r.push_back(t->objectName().mid(8));
        std::sort(r.begin(), r.end());
        return r;
    }
    Json filas() {
        return esperar(e_->backend->select(
            Query(kTablaLista).eq("empresa_id", e_->empresa.empresaId).orderBy("numero")));
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
        QXTheme::light().aplicar();
    }
    void init() {
        e_ = std::make_unique<EntornoPresupuestos>();
        TenantConfig config = TenantConfig::porDefecto();
        config.id = e_->empresa.empresaId;
        config.nombreEmpresa = "Reformas Sol";
        e_->app->sesion().tenantConfig = config;
        compartir_ = std::make_shared<CompartirListaPrueba>();
        e_->app->impresion().compartir = compartir_;
        e_->app->impresion().guardarComo =
            [this](QWidget *, QString, QString nombre) -> QCoro::Task<std::optional<QString>> {
            propuesto_ = nombre;
            if (guardarEn_.isEmpty()) co_return std::nullopt;
            const QString ruta = guardarEn_;  // a copy: co_return would move the member
            co_return ruta;
        };
        guardarEn_.clear();
        propuesto_.clear();
    }
    void cleanup() {
        qxtest::cerrarDialogos();
        e_.reset();
    }

    // The rehabilitation of a block of flats, a BC3 of a few hundred concepts in the
    // file's own code page, imported from the list: the editor opens on it; its title,
    // chapters and items keep their accents; every chapter's items, their amounts rounded
    // to cents as the writing program added them, total its stated price, and no price
    // is changed to hide the cents of the exact sum; the PDF names every chapter and the
    // grand total over several pages.
    void importaUnaObraReal() {
        const qxtest::ObraBc3 obra = qxtest::obraBc3();
        QVERIFY(obra.conceptos > 250);
        QVERIFY(!obra.bytes.contains("\xc3\xb3"));  // not UTF-8: one byte per letter
        QTemporaryDir dir;
        const QString ruta = escribirArchivo(dir, QStringLiteral("Peñalver.BC3"), obra.bytes);

        auto *l = abrirLista();
        QVERIFY(l);
        QCOMPARE(l->rutaVolver(), QString(qx::rutas::kInicio));
        l->botonBc3()->click();
        QVERIFY(responderAbrirLista(ruta));
        EditorPresupuestoCapituladoScreen *ed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (ed = qobject_cast<EditorPresupuestoCapituladoScreen *>(e_->pagina())), 20000);
        QTRY_VERIFY(ed->controlador().carga() == EditorPresupuestoControlador::Carga::lista);

        QCOMPARE(filas().size(), size_t(1));
        const PresupuestoCapitulado p = e_->leido(ed->id().toStdString());
        QCOMPARE(p.numero, std::int64_t(1));
        QCOMPARE(p.estado, std::string("borrador"));
        QCOMPARE(QString::fromStdString(p.titulo), obra.titulo);
        QCOMPARE(p.capitulos.size(), obra.capitulos.size());
        int partidas = 0;
        for (size_t i = 0; i < p.capitulos.size(); ++i) {
            const Capitulo &c = p.capitulos[i];
            QCOMPARE(QString::fromStdString(c.titulo), obra.capitulos[i].titulo);
            QCOMPARE(int(c.partidas.size()), obra.capitulos[i].partidas);
            double enCentimos = 0;
            for (const Partida &it : c.partidas) {
                enCentimos += redondear2(it.totalSinIva());
                QCOMPARE(redondear(it.precioUnitario, 2), it.precioUnitario);  // as written
            }
            QCOMPARE(redondear2(enCentimos), obra.capitulos[i].precio);
            partidas += int(c.partidas.size());
        }
        QVERIFY(partidas > 200);
        const Partida &primera = p.capitulos[0].partidas[0];
        QCOMPARE(QString::fromStdString(primera.nombre),
                 QStringLiteral("Demolición de tabique de ladrillo hueco (portal 1)"));
        QCOMPARE(primera.unidadMedida, std::string("m2"));
        QVERIFY(QString::fromStdString(primera.descripcion)
                    .contains(QStringLiteral("según proyecto técnico")));

        // Back on the list, the card prints the budget: every chapter and the grand total.
        e_->app->router().go(QString(qx::rutas::kGestionPresupuestosCapitulados));
        l = qobject_cast<ListaPresupuestosCapituladosScreen *>(e_->pagina());
        QVERIFY(l);
        QTRY_COMPARE(numerosMostrados(l), std::vector<QString>{QStringLiteral("PC-0001")});
        QPushButton *imprimir = nullptr;
        QTRY_VERIFY((imprimir = visible<QPushButton>(l, QStringLiteral("imprimirTarjeta"))));
        imprimir->click();
        QTRY_COMPARE(compartir_->nombres.size(), 1);
        QCOMPARE(compartir_->nombres.at(0),
                 QStringLiteral(
                     "PC-0001_rehabilitaci_n_de_edificio_de_viviendas_en_c_pe_alver_logro_o.pdf"));
        int paginas = 0;
        const QString texto = textoPdf(compartir_->ultimo, &paginas);
        QVERIFY2(paginas >= 5, qPrintable(QString::number(paginas)));
        for (size_t i = 0; i < obra.capitulos.size(); ++i)
            QVERIFY2(texto.contains(QStringLiteral("Capítulo %1 · ").arg(i + 1) +
                                    obra.capitulos[i].titulo),
                     qPrintable(obra.capitulos[i].titulo));
        QVERIFY(texto.contains(QStringLiteral("RESUMEN POR CAPÍTULOS")));
        QVERIFY(texto.contains(QStringLiteral("TOTAL SIN IVA")));
        const QString total = formatearNumero(p.totalSinIva(), 2);
        QVERIFY2(texto.contains(total + QStringLiteral(" €")), qPrintable(total));
        QVERIFY(texto.contains(QStringLiteral("Pág. %1 / %1").arg(paginas)));
        QVERIFY(texto.contains(
            QStringLiteral("Rehabilitación de edificio de viviendas en C/ Peñalver")));
    }

    // A budget imported or created from the list is on that list when the user comes back
    // from its editor, without choosing the period again.
    void importadoYCreadoSeVenAlVolver() {
        QTemporaryDir dir;
        const QString ruta =
            escribirArchivo(dir, QStringLiteral("Obra.bc3"), qxtest::obraBc3().bytes);
        auto *l = abrirLista();
        QVERIFY(l);
        QTRY_VERIFY(numerosMostrados(l).empty());
        l->botonBc3()->click();
        QVERIFY(responderAbrirLista(ruta));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<EditorPresupuestoCapituladoScreen *>(e_->pagina()),
                                 20000);
        QVERIFY(e_->app->router().pop());
        QCOMPARE(e_->pagina(), l);
        QTRY_COMPARE(numerosMostrados(l), std::vector<QString>{QStringLiteral("PC-0001")});
        l->botonNuevo()->click();
        QTRY_VERIFY(qobject_cast<EditorPresupuestoCapituladoScreen *>(e_->pagina()));
        QVERIFY(e_->app->router().pop());
        QTRY_COMPARE(numerosMostrados(l).size(), size_t(2));
    }

    // An import that fails stores nothing: no empty budget is left in the list, and an
    // unreadable file takes no number (the next budget is still PC-0001).
    void importacionFallidaNoDejaNada_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("fallosEscritura");
        QTest::addColumn<QString>("error");
        QTest::newRow("archivo vacío")
            << QByteArray() << 0 << QStringLiteral("Error al importar BC3: El archivo está vacío");
        QTest::newRow("escritura rechazada")
            << qxtest::obraBc3().bytes << 3 << QStringLiteral("Error al importar BC3: ");
    }
    void importacionFallidaNoDejaNada() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, fallosEscritura);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString ruta = escribirArchivo(dir, QStringLiteral("Obra.bc3"), bytes);
        auto *l = abrirLista();
        QVERIFY(l);
        if (fallosEscritura) e_->backend->fallos().fallarSiguientes(kCrearLista, fallosEscritura);
        l->botonBc3()->click();
        QVERIFY(responderAbrirLista(ruta));
        QTRY_VERIFY_WITH_TIMEOUT(e_->avisos().join(' ').contains(error), 10000);
        QTRY_VERIFY(!l->importando());
        QVERIFY(e_->pagina() == l);
        QVERIFY(filas().empty());
        // Numbered and stored at once: a budget not stored took no number.
        l->botonNuevo()->click();
        QTRY_VERIFY(qobject_cast<EditorPresupuestoCapituladoScreen *>(e_->pagina()));
        QCOMPARE(filas().at(0).at("numero").get<int>(), 1);
    }

    // "Nuevo presupuesto" and the delete icon: a failure is shown and changes nothing;
    // the question names the title, or the number of a budget without one; "Cancelar"
    // keeps the budget.
    void crearYBorrar() {
        const PresupuestoCapitulado sinTitulo = e_->presupuesto();
        auto *l = abrirLista();
        QVERIFY(l);
        QTRY_COMPARE(numerosMostrados(l), std::vector<QString>{QStringLiteral("PC-0001")});

        e_->backend->fallos().fallarSiguientes(kCrearLista, 3);
        l->botonNuevo()->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            e_->avisos().join(' ').contains(QStringLiteral("Error al crear el presupuesto: ")),
            10000);
        QVERIFY(e_->pagina() == l);
        QCOMPARE(filas().size(), size_t(1));

        auto borrarYResponder = [&](bool si) {
            QPushButton *borrar = nullptr;
            QTRY_VERIFY((borrar = visible<QPushButton>(l, QStringLiteral("borrarTarjeta"))));
            borrar->click();
            QDialog *d = nullptr;
            QTRY_VERIFY((d = dialogoAbierto("dialogoConfirmarPresupuesto")));
            bool pregunta = false;
            for (QLabel *x : d->findChildren<QLabel *>())
                pregunta |= x->text() == QStringLiteral("¿Seguro que quieres borrar \"PC-0001\"?");
            QVERIFY(pregunta);
            if (si)
                d->findChild<QPushButton *>(QStringLiteral("confirmarSi"))->click();
            else
                d->reject();
            QTRY_VERIFY(!dialogoAbierto("dialogoConfirmarPresupuesto"));
        };
        borrarYResponder(false);
        QCOMPARE(filas().size(), size_t(1));
        e_->backend->fallos().fallarSiguientes(kTablaLista, 1);
        borrarYResponder(true);
        QTRY_VERIFY(
            e_->avisos().join(' ').contains(QStringLiteral("Error al borrar el presupuesto: ")));
        QCOMPARE(filas().size(), size_t(1));
        QCOMPARE(numerosMostrados(l), std::vector<QString>{QStringLiteral("PC-0001")});
        borrarYResponder(true);
        QTRY_VERIFY(filas().empty());
        QTRY_VERIFY(numerosMostrados(l).empty());
        QTRY_VERIFY(visible<QWidget>(l, QStringLiteral("vacioPresupuestos")));
        Q_UNUSED(sinTitulo);
    }

    // The periods: a quarter, and custom ranges whose last day is a clock-change day in
    // Madrid (23 and 25 hours long) end at 00:00 of the next day.
    void periodos_data() {
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<QStringList>("mostrados");
        // 2026-03-29 has 23 hours, 2026-10-25 has 25.
        QTest::newRow("hasta el cambio de marzo")
            << QDate(2026, 3, 28) << QDate(2026, 3, 29)
            << QStringList{QStringLiteral("PC-0002"), QStringLiteral("PC-0003")};
        QTest::newRow("hasta el cambio de octubre")
            << QDate(2026, 10, 25) << QDate(2026, 10, 25)
            << QStringList{QStringLiteral("PC-0005"), QStringLiteral("PC-0006")};
        QTest::newRow("un día de invierno")
            << QDate(2026, 3, 27) << QDate(2026, 3, 27) << QStringList{QStringLiteral("PC-0001")};
    }
    void periodos() {
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(QStringList, mostrados);
        fechado(*e_, QStringLiteral("2026-03-27T22:59:00Z"), "Viernes");        // 23:59 local
        fechado(*e_, QStringLiteral("2026-03-28T10:00:00Z"), "Sábado");         // 11:00
        fechado(*e_, QStringLiteral("2026-03-29T21:59:00Z"), "Domingo noche");  // 23:59 CEST
        fechado(*e_, QStringLiteral("2026-03-29T22:00:00Z"), "Lunes");          // 00:00 of 30
        fechado(*e_, QStringLiteral("2026-10-24T22:00:00Z"), "Domingo 0 h");    // 00:00 of 25
        fechado(*e_, QStringLiteral("2026-10-25T22:59:00Z"), "Domingo 23:59");  // 23:59 CET
        fechado(*e_, QStringLiteral("2026-10-25T23:00:00Z"), "Lunes octubre");  // 00:00 of 26
        auto *l = abrirLista();
        QVERIFY(l);
        l->filtro()->fijarSelectorRango(
            [desde, hasta](QWidget *, QDate, QDate,
                           std::optional<RangoDias>) -> QCoro::Task<std::optional<RangoDias>> {
                co_return RangoDias{desde, hasta};
            });
        l->filtro()->chipTipo(TipoPeriodo::porFecha)->click();
        QTRY_VERIFY(l->filtro()->filtro().rango().has_value());
        QTRY_VERIFY(!l->controlador().cargando());
        std::vector<QString> esperados(mostrados.begin(), mostrados.end());
        QTRY_COMPARE(numerosMostrados(l), esperados);
        QCOMPARE(l->tituloFiltro(),
                 formatearDia(desde) + QStringLiteral(" – ") + formatearDia(hasta));
    }

    // The fourth quarter of 2024 and the years offered from the oldest budget; the
    // search by number and by client in any case; the list report of what is shown,
    // saved where chosen with an "OK" notice, and nothing when the search hides all.
    void trimestreBusquedaEInforme() {
        fechado(*e_, QStringLiteral("2021-05-01T10:00:00Z"), "Antiguo");
        fechado(*e_, QStringLiteral("2024-09-30T21:59:00Z"), "Septiembre");  // 23:59 local
        fechado(*e_, QStringLiteral("2024-09-30T22:00:00Z"), "Octubre", "Construcciones Pérez",
                "aceptado");
        fechado(*e_, QStringLiteral("2024-12-31T22:59:00Z"), "Nochevieja", std::nullopt, "enviado");
        fechado(*e_, QStringLiteral("2024-12-31T23:00:00Z"), "Año nuevo");
        auto *l = abrirLista(QString(qx::rutas::kInformesPresupuestosCapitulados));
        QVERIFY(l);
        QCOMPARE(l->rutaVolver(), QString(qx::rutas::kInformes));
        const int anio = QDate::currentDate().year();
        QComboBox *anios = l->filtro()->desplegableAnio();
        QTRY_COMPARE(anios->count(), anio - 2021 + 1);
        QCOMPARE(anios->itemText(anios->count() - 1), QStringLiteral("2021"));
        // The chosen chips are in the budgets' indigo, not the program's orange.
        const QString hoja = l->filtro()->chipTipo(TipoPeriodo::porMes)->styleSheet();
        const QString indigo = qx::rellenoBajoBlanco(QColor(0x5C6BC0)).name(QColor::HexArgb);
        QVERIFY2(hoja.contains(QStringLiteral("checked{background:") + indigo), qPrintable(hoja));
        QVERIFY(!hoja.contains(QStringLiteral("e8533a"), Qt::CaseInsensitive));

        l->filtro()->chipTipo(TipoPeriodo::porTrimestre)->click();
        const int i2024 = anios->findText(QStringLiteral("2024"));
        anios->setCurrentIndex(i2024);
        Q_EMIT anios->activated(i2024);  // as a choice in the list does
        l->filtro()->chipTrimestre(4)->click();
        QTRY_COMPARE(numerosMostrados(l),
                     (std::vector<QString>{QStringLiteral("PC-0003"), QStringLiteral("PC-0004")}));
        QCOMPARE(l->tituloFiltro(), QStringLiteral("T4 2024"));

        l->buscador()->setText(QStringLiteral("pérez"));
        QCOMPARE(numerosMostrados(l), std::vector<QString>{QStringLiteral("PC-0003")});
        l->buscador()->setText(QStringLiteral("  pc-0004 "));
        QCOMPARE(numerosMostrados(l), std::vector<QString>{QStringLiteral("PC-0004")});
        l->buscador()->setText(QStringLiteral("pc-00"));
        QCOMPARE(numerosMostrados(l).size(), size_t(2));

        QTemporaryDir dir;
        guardarEn_ = dir.filePath(QStringLiteral("informe.pdf"));
        QVERIFY(l->botonPdf()->isVisible());
        l->botonPdf()->click();
        QTRY_VERIFY2(QFile::exists(guardarEn_), qPrintable(e_->avisos().join('|')));
        QCOMPARE(propuesto_, QStringLiteral("presupuestos_capitulados_t4_2024.pdf"));
        QPushButton *accion = nullptr;
        QTRY_VERIFY((accion = visible<QPushButton>(&e_->app->ventana(),
                                                   QLatin1String(snack::nombreAccion))));
        QCOMPARE(accion->text(), QStringLiteral("Abrir carpeta"));
        QVERIFY2(e_->avisos().contains(QStringLiteral("PDF guardado en ") +
                                       QDir::toNativeSeparators(guardarEn_)),
                 qPrintable(e_->avisos().join('|')));
        QFile f(guardarEn_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = textoPdf(f.readAll());
        QVERIFY(texto.contains(QStringLiteral("Reformas Sol")));
        QVERIFY(texto.contains(QStringLiteral("T4 2024")));
        QVERIFY(texto.contains(QStringLiteral("Octubre")));
        QVERIFY(texto.contains(QStringLiteral("Construcciones Pérez")));
        QVERIFY(texto.contains(QStringLiteral("Aceptado")));
        QVERIFY(texto.contains(QStringLiteral("Enviado")));
        QVERIFY(!texto.contains(QStringLiteral("Septiembre")));

        // A search that hides everything keeps the button, which then does nothing.
        QFile::remove(guardarEn_);
        propuesto_.clear();
        l->buscador()->setText(QStringLiteral("no existe"));
        QTRY_VERIFY(visible<QWidget>(l, QStringLiteral("vacioPresupuestos")));
        QVERIFY(l->botonPdf()->isVisible());
        l->botonPdf()->click();
        QTest::qWait(100);
        QVERIFY(propuesto_.isEmpty());
        QVERIFY(!QFile::exists(guardarEn_));
    }

    // "Nueva partida" over the program's window has nothing to scroll: with the focus in
    // the quantity, a wheel notch passing over the unit list leaves the unit and the total
    // as they were (the real wheel on an X server).
    void ruedaSobreLaUnidadSinFoco() {
        auto *d = new qx::DialogPartida(&e_->app->ventana(), std::nullopt);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->elegirUnidad(QStringLiteral("hora"));
        d->nombre()->setText(QStringLiteral("Oficial de primera"));
        d->precio()->setText(QStringLiteral("25"));
        d->cantidad()->setText(QStringLiteral("3"));
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        d->activateWindow();
        d->cantidad()->setFocus();
        QTRY_VERIFY(d->cantidad()->hasFocus());
        QCOMPARE(d->total()->text(), QStringLiteral("75,00 €"));
        QComboBox *unidad = d->unidad();
        const QPoint centro = unidad->rect().center();
        qxtest::RatonX11 raton;
        for (int boton : {4, 5, 4}) {
            if (raton.valido()) {
                raton.irA(qxtest::enPantalla(unidad, centro));
                QTest::qWait(50);
                raton.pulsar(boton);
                QTest::qWait(100);
            } else {
                QWheelEvent e(QPointF(centro), QPointF(qxtest::enPantalla(unidad, centro)),
                              QPoint(), QPoint(0, boton == 5 ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(unidad, &e);
            }
            QCOMPARE(unidad->currentData().toString(), QStringLiteral("hora"));
        }
        QCOMPARE(d->partida().unidadMedida, std::string("hora"));
        QCOMPARE(d->total()->text(), QStringLiteral("75,00 €"));
        // Once tapped, the chosen unit stays under the wheel too (m² does not become m³).
        unidad->setFocus();
        QTRY_VERIFY(unidad->hasFocus());
        for (int angulo : {120, -120}) {
            QWheelEvent e(QPointF(centro), QPointF(qxtest::enPantalla(unidad, centro)), QPoint(),
                          QPoint(0, angulo), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(unidad, &e);
            QCOMPARE(unidad->currentData().toString(), QStringLiteral("hora"));
        }
        QCOMPARE(d->total()->text(), QStringLiteral("75,00 €"));
        d->reject();
    }
};

QTEST_MAIN(TestListaPresupuestos)
#include "sesion/router/rutas.h"
#include "test_lista_presupuestos.moc"
