// The ticket history through the root app over periods longer than a page: a history of
// 100,000 tickets opens with one page of cards and counts the whole year; the count and
// the tickets reached by scrolling follow the period, series and search over the whole
// period; scrolling to the end brings every ticket once, in order, also when many share
// one timestamp; the report holds every ticket of the period, not the pages read.

#include "core/util/uuid.h"
#include "entorno_informes_app.h"
#include "features/informes/entorno_informes.h"
#include "features/informes/ticket_card.h"
#include "features/informes/tickets_screen.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/lista_tarjetas.h"
#include "support/avisos.h"
#include "support/historial_masivo.h"
#include "support/reloj_instalado.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

using qx::Json;
using qxtest::EntornoInformesApp;

namespace {

struct TicketHistorialPaginado {
    std::string id, numero;
    std::optional<std::string> serie;
    QDateTime fecha;
};

// `n` tickets of 2025: ticket i on day i % 300 of the year at noon (so many share a
// timestamp), series B for every third, none for every thirteenth, T otherwise.
std::vector<TicketHistorialPaginado> sembrarHistorialPaginado(EntornoInformesApp &e, int n) {
    std::vector<TicketHistorialPaginado> r;
    Json filas = Json::array();
    for (int i = 0; i < n; ++i) {
        TicketHistorialPaginado t;
        t.id = qx::nuevoUuid();
        if (i % 13 != 0) t.serie = i % 3 == 0 ? "B" : "T";
        t.numero = t.serie.value_or("X") + "2025/" + std::to_string(1000 + i);
        t.fecha = QDateTime(QDate(2025, 1, 1).addDays(i % 300), QTime(12, 0), Qt::UTC);
        Json f{{"id", t.id},
               {"empresa_id", e.empresa.empresaId},
               {"numero", t.numero},
               {"fecha_hora", t.fecha.toString(Qt::ISODateWithMs).toStdString()},
               {"total", 10 + i % 7},
               {"metodo_pago", "efectivo"},
               {"estado", "cobrado"}};
        f["serie"] = t.serie ? Json(*t.serie) : Json();
        filas.push_back(std::move(f));
        r.push_back(std::move(t));
    }
    e.backend->insertar("tickets", filas, false);
    return r;
}

qx::TicketsScreen *abrirHistorialPaginado(EntornoInformesApp &e) {
    e.app->router().go(QString(qx::rutas::kInformesTickets));
    auto *t = e.pantalla<qx::TicketsScreen>();
    // None when the first page has not come after the wait.
    if (t && !QTest::qWaitFor([t] { return !t->cargando(); }, 10000)) return nullptr;
    return t;
}

void elegirAnioPaginado(qx::TicketsScreen *t) {
    t->filtroPeriodo()->chipTipo(qx::TipoPeriodo::porAnio)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!t->cargando(), 10000);
}

// Scrolls to the end until no page follows.
void desplazarHastaElFinal(qx::TicketsScreen *t) {
    QScrollBar *barra = t->desplazamiento()->verticalScrollBar();
    for (int vuelta = 0; t->hayMas() && vuelta < 200; ++vuelta) {
        const size_t antes = t->tickets().size();
        // As a user scrolls: to the end of what is laid out, again as it grows.
        QTRY_VERIFY([&] {
            barra->setValue(barra->maximum());
            return t->tickets().size() > antes || !t->hayMas();
        }());
        QTRY_VERIFY(!t->cargando());
    }
}

// The cards made hold consecutive tickets of the list, in its order, and no more of them
// than the screen shows plus the list's margin of rows on each side.
void tarjetasDeLaVentana(qx::TicketsScreen *t) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<qx::TicketCard *> tarjetas = t->tarjetas();
    QVERIFY(!tarjetas.empty() || t->tickets().empty());
    if (tarjetas.empty()) return;
    const auto primera = std::find_if(t->tickets().begin(), t->tickets().end(), [&](auto &x) {
        return x.id == tarjetas.front()->ticket().id;
    });
    QVERIFY(primera != t->tickets().end());
    const size_t desde = size_t(primera - t->tickets().begin());
    for (size_t i = 0; i < tarjetas.size(); ++i)
        QCOMPARE(tarjetas[i]->ticket().id, t->tickets()[desde + i].id);
    const int alto = tarjetas.front()->height();
    const int caben = t->desplazamiento()->viewport()->height() / alto + 2;
    const auto hechas = t->desplazamiento()->widget()->findChildren<qx::TicketCard *>();
    QVERIFY2(hechas.size() <= caben + 2 * qx::ListaTarjetas::kFilasDeMargen,
             qPrintable(QStringLiteral("%1 tarjetas, caben %2").arg(hechas.size()).arg(caben)));
}

}  // namespace

class TestHistorialPaginado : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;
    // The rows of filtrosSobreElPeriodoEntero share one app and one history: each row sets
    // every filter it reads.
    std::unique_ptr<EntornoInformesApp> filtros_;
    std::vector<TicketHistorialPaginado> sembradosFiltros_;

private Q_SLOTS:
    void init() {
        if (qstrcmp(QTest::currentTestFunction(), "filtrosSobreElPeriodoEntero") != 0)
            filtros_.reset();
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2025, 12, 10), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }
    void cleanupTestCase() { filtros_.reset(); }

    // A year of 100,000 tickets: one page of cards, the whole year counted.
    void cienMilTicketsUnaPagina() {
        QXTEST_SOLO_SIN_VENTANAS();
        EntornoInformesApp e;
        const QDateTime desde(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
        const QDateTime hasta(QDate(2025, 12, 9), QTime(20, 0), Qt::UTC);
        QElapsedTimer reloj;
        reloj.start();
        qxtest::sembrarTicketsSql(*e.backend, e.empresa.empresaId, 100000, desde, hasta);
        qInfo("100.000 tickets escritos en %lld ms", reloj.elapsed());

        qx::TicketsScreen *t = abrirHistorialPaginado(e);
        QVERIFY(t);
        elegirAnioPaginado(t);
        QCOMPARE(t->cantidad(), 100000LL);
        QCOMPARE(t->findChild<QLabel *>(QStringLiteral("cuenta"))->text(),
                 QStringLiteral("100000 tickets"));
        QVERIFY(t->hayMas());
        const auto tarjetas = t->desplazamiento()->widget()->findChildren<qx::TicketCard *>();
        QVERIFY2(tarjetas.size() <= 50, qPrintable(QString::number(tarjetas.size())));
        QVERIFY(tarjetas.size() > 0);
        // Every widget of the list belongs to a card of the page (or is the count line).
        const int porTarjeta = int(tarjetas.front()->findChildren<QWidget *>().size()) + 1;
        QVERIFY(t->desplazamiento()->widget()->findChildren<QWidget *>().size() <=
                50 * (porTarjeta + 2) + 5);
        // The newest ticket first.
        const qint64 paso = (hasta.toMSecsSinceEpoch() - desde.toMSecsSinceEpoch()) / 99999;
        QCOMPARE(t->tickets().front().fechaHora.toUTC(), desde.addMSecs(paso * 99999));
    }

    // Count and tickets over periods and filters larger than a page.
    void filtrosSobreElPeriodoEntero_data() {
        QTest::addColumn<int>("tipo");       // TipoPeriodo
        QTest::addColumn<int>("valor");      // month or quarter
        QTest::addColumn<QString>("serie");  // "" all
        QTest::addColumn<QString>("busqueda");
        QTest::newRow("año") << int(qx::TipoPeriodo::porAnio) << 0 << ""
                             << "";
        QTest::newRow("trimestre") << int(qx::TipoPeriodo::porTrimestre) << 2 << ""
                                   << "";
        QTest::newRow("mes") << int(qx::TipoPeriodo::porMes) << 3 << ""
                             << "";
        QTest::newRow("año serie B") << int(qx::TipoPeriodo::porAnio) << 0 << "B"
                                     << "";
        QTest::newRow("año serie T") << int(qx::TipoPeriodo::porAnio) << 0 << "T"
                                     << "";
        QTest::newRow("año buscando") << int(qx::TipoPeriodo::porAnio) << 0 << ""
                                      << " t2025/11";
        QTest::newRow("trimestre serie T buscando")
            << int(qx::TipoPeriodo::porTrimestre) << 1 << "T"
            << "/10";
        QTest::newRow("búsqueda sin nada") << int(qx::TipoPeriodo::porAnio) << 0 << ""
                                           << "zz";
    }
    void filtrosSobreElPeriodoEntero() {
        QXTEST_SOLO_SIN_VENTANAS();
        QFETCH(int, tipo);
        QFETCH(int, valor);
        QFETCH(QString, serie);
        QFETCH(QString, busqueda);
        if (!filtros_) {
            filtros_ = std::make_unique<EntornoInformesApp>();
            sembradosFiltros_ = sembrarHistorialPaginado(*filtros_, 700);
        }
        EntornoInformesApp &e = *filtros_;
        const auto &sembrados = sembradosFiltros_;
        qx::TicketsScreen *t = abrirHistorialPaginado(e);
        QVERIFY(t);
        const auto periodo = qx::TipoPeriodo(tipo);
        t->filtroPeriodo()->chipTipo(periodo)->click();
        QTRY_VERIFY(!t->cargando());
        if (periodo == qx::TipoPeriodo::porMes) t->filtroPeriodo()->chipMes(valor)->click();
        if (periodo == qx::TipoPeriodo::porTrimestre)
            t->filtroPeriodo()->chipTrimestre(valor)->click();
        QTRY_VERIFY(!t->cargando());
        // "Todas" for every series (the chip an earlier row may have left is another).
        const QString chip =
            serie.isEmpty() ? QStringLiteral("Todas") : QStringLiteral("Serie ") + serie;
        for (QAbstractButton *c : t->grupoSeries()->chips())
            if (c->text() == chip) c->click();
        QCOMPARE(t->grupoSeries()->serie().value_or(QString()), serie);
        QTRY_VERIFY(!t->cargando());
        t->buscador()->setText(busqueda);
        QTRY_VERIFY(!t->cargando());

        const qx::LimitesPeriodo l = *t->filtroPeriodo()->filtro().limites();
        const QString q = busqueda.trimmed().toLower();
        std::vector<const TicketHistorialPaginado *> esperados;
        for (const auto &s : sembrados)
            if (s.fecha >= l.desde && s.fecha < l.hasta &&
                (serie.isEmpty() || s.serie == serie.toStdString()) &&
                QString::fromStdString(s.numero).toLower().contains(q))
                esperados.push_back(&s);
        std::sort(esperados.begin(), esperados.end(), [](auto *a, auto *b) {
            return std::tie(a->fecha, a->numero, a->id) > std::tie(b->fecha, b->numero, b->id);
        });
        QCOMPARE(t->cantidad(), static_cast<long long>(esperados.size()));
        desplazarHastaElFinal(t);
        QCOMPARE(t->tickets().size(), esperados.size());
        for (size_t i = 0; i < esperados.size(); ++i)
            QCOMPARE(t->tickets()[i].id, esperados[i]->id);
        tarjetasDeLaVentana(t);
        // The "PDF" button follows the period, whatever the search finds.
        QVERIFY(t->botonPdf()->isVisibleTo(t));
        if (esperados.empty())
            QCOMPARE(t->findChild<QLabel *>(QStringLiteral("vacio"))->isVisibleTo(t), true);
    }

    // 150 tickets in three instants: every one once, newest first and by number within an
    // instant, and a ticket written at the top meanwhile shifts nothing.
    void desplazarSinRepetirNiSaltar() {
        EntornoInformesApp e;
        Json filas = Json::array();
        std::vector<std::tuple<std::string, std::string, std::string>>
            esperados;  // fecha, número, id
        const char *instantes[] = {"2025-12-01T10:00:00.000Z", "2025-12-02T10:00:00.000Z",
                                   "2025-12-03T10:00:00.000Z"};
        for (int i = 0; i < 150; ++i) {
            const std::string id = qx::nuevoUuid();
            filas.push_back(Json{{"id", id},
                                 {"empresa_id", e.empresa.empresaId},
                                 {"numero", "T2025/" + std::to_string(i)},
                                 {"serie", "T"},
                                 {"fecha_hora", instantes[i % 3]},
                                 {"total", 5}});
            esperados.emplace_back(instantes[i % 3], "T2025/" + std::to_string(i), id);
        }
        e.backend->insertar("tickets", filas, false);
        std::sort(esperados.rbegin(), esperados.rend());
        qx::TicketsScreen *t = abrirHistorialPaginado(e);
        QVERIFY(t);
        QCOMPARE(t->cantidad(), 150LL);
        QCOMPARE(t->tickets().size(), size_t(50));
        // A sale at the top while the list is read.
        qxtest::esperar(
            e.backend->insert("tickets", Json{{"id", qx::nuevoUuid()},
                                              {"empresa_id", e.empresa.empresaId},
                                              {"numero", "T2025/nuevo"},
                                              {"serie", "T"},
                                              {"fecha_hora", "2025-12-04T10:00:00.000Z"},
                                              {"total", 5}}));
        desplazarHastaElFinal(t);
        std::set<std::string> vistos;
        QCOMPARE(t->tickets().size(), esperados.size());
        for (size_t i = 0; i < esperados.size(); ++i) {
            QCOMPARE(t->tickets()[i].id, std::get<2>(esperados[i]));
            vistos.insert(t->tickets()[i].id);
        }
        QCOMPARE(vistos.size(), size_t(150));
        tarjetasDeLaVentana(t);
        QVERIFY(!t->hayMas());
    }

    // Scrolling through 2,000 tickets keeps only the cards near the screen: memory stays
    // flat however far the list goes, and a card still opens its ticket.
    void dosMilTicketsSoloLasTarjetasDeLaPantalla() {
        EntornoInformesApp e;
        const auto sembrados = sembrarHistorialPaginado(e, 2000);
        qx::TicketsScreen *t = abrirHistorialPaginado(e);
        QVERIFY(t);
        elegirAnioPaginado(t);
        desplazarHastaElFinal(t);
        QCOMPARE(t->tickets().size(), size_t(2000));
        // The last page grew the list under the bar, and the cards measured near the end
        // move it again: to its end as a user would, until it stays there. The last
        // ticket's card is then there, at the end.
        QScrollBar *barra = t->desplazamiento()->verticalScrollBar();
        QTRY_VERIFY([&] {
            barra->setValue(barra->maximum());
            const auto tarjetas = t->tarjetas();
            return !tarjetas.empty() && tarjetas.back()->ticket().id == t->tickets().back().id;
        }());
        tarjetasDeLaVentana(t);
        // Back to the top: the first cards again, the ones below dropped.
        t->desplazamiento()->verticalScrollBar()->setValue(0);
        tarjetasDeLaVentana(t);
        QCOMPARE(t->tarjetas().front()->ticket().id, t->tickets().front().id);
    }

    // While a year's report is read and made the window keeps answering: an event posted
    // to it while the report is read is handled between two slices of the reading (the
    // progress on the button moves on between the events it handles), and one posted while
    // the report is made is handled before it is done (the making is off the window's
    // thread); the file chosen holds the report and is announced; and the button
    // cancels the report on the way. How long each event waited is the benchmark's
    // business (bench_informe_anual), not this test's: on a busy machine any wait may be
    // long.
    void informeDelAnioNoBloqueaLaVentana_data() {
        QTest::addColumn<bool>("enArchivo");
        QTest::newRow("base en memoria") << false;
        // The slices read on a connection and thread of their own.
        QTest::newRow("base en archivo") << true;
    }
    void informeDelAnioNoBloqueaLaVentana() {
        QFETCH(bool, enArchivo);
        QTemporaryDir dir;
        EntornoInformesApp e({}, enArchivo ? dir.filePath(QStringLiteral("datos.db")).toStdString()
                                           : std::string());
        const QString ruta = dir.filePath(QStringLiteral("informe.pdf"));
        // What the button said when each event posted to the window was handled, and how
        // many of them had been handled when the file was asked for (the report made).
        QStringList atendidos;
        qsizetype hechoElInforme = -1;
        e.app->impresion().guardarComo =
            [ruta, &atendidos, &hechoElInforme](QWidget *, QString,
                                                QString) -> QCoro::Task<std::optional<QString>> {
            hechoElInforme = atendidos.size();
            co_return ruta;
        };
        sembrarHistorialPaginado(e, 3000);
        // On a database file, where each read of the report runs: never on the window's
        // thread, all on one reader kept from one read to the next.
        struct Lecturas {
            std::mutex cerrojo;
            int enLaVentana = 0;
            std::set<std::thread::id> hilos;
        };
        auto lecturas = std::make_shared<Lecturas>();
        for (const char *nombre : {"pagina_tickets", "renglones_tickets"}) {
            const auto original = e.backend->funcionLectura(nombre);
            QVERIFY(original);
            e.backend->registrarRpcLectura(
                nombre, [original, lecturas, ventana = std::this_thread::get_id()](
                            qx::sqlite::BaseDatos &db, const qx::sqlite::Esquema &esquema,
                            const qx::Json &params) {
                    {
                        const std::lock_guard<std::mutex> c(lecturas->cerrojo);
                        if (std::this_thread::get_id() == ventana) ++lecturas->enLaVentana;
                        lecturas->hilos.insert(std::this_thread::get_id());
                    }
                    return original(db, esquema, params);
                });
        }
        qx::TicketsScreen *t = abrirHistorialPaginado(e);
        QVERIFY(t);
        elegirAnioPaginado(t);
        QCOMPARE(t->cantidad(), 3000LL);
        qx::sinEsperar(t->exportarPdf());
        QDeadlineTimer limite(std::chrono::minutes(5));
        while (t->botonPdf()->text() != QStringLiteral("PDF") && !limite.hasExpired()) {
            QMetaObject::invokeMethod(
                t, [t, &atendidos] { atendidos << t->botonPdf()->text(); }, Qt::QueuedConnection);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        QCOMPARE(t->botonPdf()->text(), QStringLiteral("PDF"));
        QSet<QString> progresos;
        for (const QString &a : atendidos)
            if (a.startsWith(QStringLiteral("Cancelar ("))) progresos.insert(a);
        QVERIFY2(progresos.size() >= 2, qPrintable(atendidos.join(QStringLiteral(" | "))));
        QVERIFY(hechoElInforme >= 0);
        QVERIFY2(atendidos.first(hechoElInforme).contains(QStringLiteral("Generando…")),
                 qPrintable(atendidos.join(QStringLiteral(" | "))));
        QFile escrito(ruta);
        QVERIFY(escrito.open(QIODevice::ReadOnly));
        QVERIFY(escrito.readAll().startsWith("%PDF"));
        QCOMPARE(qxtest::textosAvisos(&e.app->ventana(), true),
                 QStringList({QStringLiteral("PDF guardado en ") + QDir::toNativeSeparators(ruta),
                              QStringLiteral("Abrir carpeta")}));
        {
            const std::lock_guard<std::mutex> c(lecturas->cerrojo);
            if (enArchivo) {
                QCOMPARE(lecturas->enLaVentana, 0);
                QCOMPARE(lecturas->hilos.size(), size_t(1));
            } else {
                // In memory the backend's own connection reads, on the window's thread.
                QVERIFY(lecturas->enLaVentana > 0);
            }
        }

        // Cancelled while it reads: the button is itself again and nothing is saved.
        qx::sinEsperar(t->exportarPdf());
        QVERIFY(t->botonPdf()->text().startsWith(QStringLiteral("Cancelar")));
        t->botonPdf()->click();
        QTRY_COMPARE(t->botonPdf()->text(), QStringLiteral("PDF"));
    }

    // A report is written into a file as it is made, page after page, never whole in
    // memory: the writer gets a file, which grows with every page written; the chosen file
    // then holds those bytes, saved whole. A report cancelled on the way saves nothing and
    // leaves the file that was there; a file that cannot be saved is told, and nothing is
    // left at its path.
    void informeEscritoAlArchivo_data() {
        QTest::addColumn<bool>("cancelado");
        QTest::addColumn<bool>("carpetaQueFalta");
        QTest::newRow("guardado") << false << false;
        QTest::newRow("cancelado a medias") << true << false;
        QTest::newRow("carpeta que no existe") << false << true;
    }
    void informeEscritoAlArchivo() {
        QXTEST_SOLO_SIN_VENTANAS();
        QFETCH(bool, cancelado);
        QFETCH(bool, carpetaQueFalta);
        EntornoInformesApp e;
        QTemporaryDir dir;
        const QString ruta = carpetaQueFalta ? dir.filePath(QStringLiteral("falta/informe.pdf"))
                                             : dir.filePath(QStringLiteral("informe.pdf"));
        const QByteArray anterior("%PDF-1.4 el informe de ayer");
        if (!carpetaQueFalta) {
            QFile viejo(ruta);
            QVERIFY(viejo.open(QIODevice::WriteOnly));
            viejo.write(anterior);
        }
        bool preguntado = false;
        e.app->impresion().guardarComo = [&](QWidget *, QString,
                                             QString) -> QCoro::Task<std::optional<QString>> {
            preguntado = true;
            co_return ruta;
        };
        const QByteArray pagina(64 * 1024, 'x');
        QList<qint64> tamanos;
        bool enArchivo = false;
        auto generar = [&](QIODevice &destino, const QString &empresa) {
            auto *archivo = qobject_cast<QFileDevice *>(&destino);
            enArchivo = archivo && QFileInfo(archivo->fileName()).isFile();
            for (int i = 0; i < 3; ++i) {
                destino.write(pagina);
                if (archivo) archivo->flush();
                tamanos << (archivo ? QFileInfo(archivo->fileName()).size() : -1);
                if (cancelado && i == 1) return false;
            }
            destino.write(empresa.toUtf8());
            return true;
        };
        qxtest::esperar(qx::exportarInforme(&e.app->ventana(), e.app->contexto(),
                                            QStringLiteral("Guardar informe de tickets"),
                                            QStringLiteral("tickets_2025.pdf"), generar));
        QVERIFY(enArchivo);
        QCOMPARE(tamanos.first(), pagina.size());
        for (qsizetype i = 1; i < tamanos.size(); ++i)
            QCOMPARE(tamanos[i], tamanos[i - 1] + pagina.size());
        QCOMPARE(preguntado, !cancelado);
        QFile escrito(ruta);
        const QByteArray guardado =
            escrito.open(QIODevice::ReadOnly) ? escrito.readAll() : QByteArray();
        const QStringList avisos = qxtest::textosAvisos(&e.app->ventana(), true);
        if (carpetaQueFalta) {
            QVERIFY(!QFile::exists(ruta));
            QCOMPARE(avisos.size(), 1);
            QVERIFY2(avisos[0].startsWith(QStringLiteral("Error al generar PDF: No se pudo "
                                                         "escribir el archivo ")),
                     qPrintable(avisos[0]));
        } else if (cancelado) {
            QCOMPARE(guardado, anterior);
            QVERIFY(avisos.isEmpty());
        } else {
            QCOMPARE(guardado, pagina + pagina + pagina + QByteArray("Bar Ana"));
            QCOMPARE(avisos, QStringList({QStringLiteral("PDF guardado en ") +
                                              QDir::toNativeSeparators(ruta),
                                          QStringLiteral("Abrir carpeta")}));
        }
    }

    // The report holds every ticket of the period and search, not the pages read.
    void informeConElPeriodoEntero() {
        QXTEST_SOLO_SIN_VENTANAS();
        EntornoInformesApp e;
        sembrarHistorialPaginado(e, 400);
        qx::TicketsScreen *t = abrirHistorialPaginado(e);
        QVERIFY(t);
        elegirAnioPaginado(t);
        t->buscador()->setText(QStringLiteral("T2025/1"));
        QTRY_VERIFY(!t->cargando());
        QVERIFY(t->hayMas());
        std::vector<qx::Ticket> informe;
        qx::HistorialTicketsRepository repo(*e.backend, e.empresa.empresaId);
        qx::FiltroLista f{*t->filtroPeriodo()->filtro().limites(), std::nullopt, "T2025/1"};
        informe = qxtest::esperar(repo.todos(f));
        QCOMPARE(static_cast<long long>(informe.size()), t->cantidad());
        QVERIFY(informe.size() > t->tickets().size());
        std::set<std::string> ids;
        for (const auto &x : informe) ids.insert(x.id);
        QCOMPARE(ids.size(), informe.size());
    }
};

QTEST_MAIN(TestHistorialPaginado)
#include "sesion/router/rutas.h"
#include "test_historial_paginado.moc"
