// The documents list through the root app over periods longer than a page: the first
// page only is drawn; the search (number or client) and the series reach documents
// beyond the first page; the default series also brings the documents stored without
// one; scrolling to the end brings every document once, in order, also when many share
// one date; the report holds every document of the list.

#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "features/listados/documento_card.h"
#include "features/listados/lista_documentos_screen.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/lista_tarjetas.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <set>
#include <tuple>

using qx::Json;

namespace {

struct DocListaPaginada {
    std::string id, numero, cliente;
    std::optional<std::string> serie;
    std::string fecha;
};

// `n` invoices of March 2025 on five dates; client "Cliente <i % 40>" ("Ñandú Óptica"
// for every 37th); series A for every fourth, none for every seventh, F otherwise.
std::vector<DocListaPaginada> sembrarDocumentosPaginados(qxtest::EntornoPantalla &e, int n) {
    std::vector<DocListaPaginada> r;
    Json filas = Json::array();
    for (int i = 0; i < n; ++i) {
        DocListaPaginada d;
        d.id = qx::nuevoUuid();
        if (i % 7 != 0) d.serie = i % 4 == 0 ? "A" : "F";
        d.numero = d.serie.value_or("F") + "2025/" + std::to_string(100 + i);
        d.cliente = i % 37 == 0 ? "Ñandú Óptica" : "Cliente " + std::to_string(i % 40);
        d.fecha = "2025-03-0" + std::to_string(1 + i % 5) + "T10:00:00.000Z";
        Json f{{"id", d.id},
               {"empresa_id", e.empresa.empresaId},
               {"tipo", "factura"},
               {"numero", d.numero},
               {"cliente_nombre", d.cliente},
               {"fecha", d.fecha},
               {"total", 121},
               {"subtotal", 100},
               {"total_iva", 21}};
        f["serie"] = d.serie ? Json(*d.serie) : Json();
        filas.push_back(std::move(f));
        r.push_back(std::move(d));
    }
    e.backend->insertar("documentos", filas, false);
    return r;
}

std::vector<qx::DocumentoCard *> tarjetasPaginadas(qx::ListaDocumentosScreen *l) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<qx::DocumentoCard *> r;
    for (auto *t : l->desplazamiento()->widget()->findChildren<qx::DocumentoCard *>())
        if (t->parentWidget() && t->isVisibleTo(l)) r.push_back(t);
    return r;
}

// Cards are made only for the rows near the screen: at least one, and no more than fit on
// it plus the list's margin of rows on each side.
bool soloLasDeLaPantalla(qx::ListaDocumentosScreen *l) {
    const auto tarjetas = tarjetasPaginadas(l);
    if (tarjetas.empty()) return false;
    const int caben = l->desplazamiento()->viewport()->height() / tarjetas.front()->height() + 2;
    return int(tarjetas.size()) <= caben + 2 * qx::ListaTarjetas::kFilasDeMargen;
}

void hastaElFinalPaginado(qx::ListaDocumentosScreen *l) {
    QScrollBar *barra = l->desplazamiento()->verticalScrollBar();
    for (int vuelta = 0; l->controlador().hayMas() && vuelta < 100; ++vuelta) {
        const size_t antes = l->filtrados().size();
        // As a user scrolls: to the end of what is laid out, again as it grows.
        QTRY_VERIFY([&] {
            barra->setValue(barra->maximum());
            return l->filtrados().size() > antes || !l->controlador().hayMas();
        }());
        QTRY_VERIFY(!l->controlador().cargandoMas());
    }
}

}  // namespace

class TestListaDocumentosPaginada : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2025, 3, 20), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    void filtrosYDesplazamiento_data() {
        QTest::addColumn<QString>("serie");  // "" all
        QTest::addColumn<QString>("busqueda");
        QTest::newRow("todo") << ""
                              << "";
        QTest::newRow("serie F con las que no tienen") << "F"
                                                       << "";
        QTest::newRow("serie A") << "A"
                                 << "";
        QTest::newRow("cliente con acentos y mayúsculas") << ""
                                                          << " ñANDÚ ";
        QTest::newRow("número") << ""
                                << "2025/1";
        QTest::newRow("serie A y cliente") << "A"
                                           << "cliente 1";
        QTest::newRow("un % literal") << ""
                                      << "%";
    }
    void filtrosYDesplazamiento() {
        QFETCH(QString, serie);
        QFETCH(QString, busqueda);
        qxtest::EntornoPantalla e;
        e.entrarAdministrador();
        const auto docs = sembrarDocumentosPaginados(e, 230);
        e.app->ventana().resize(1024, 700);
        e.app->ventana().show();
        e.app->router().go(QString(qx::rutas::kFacturas));
        auto *l = qobject_cast<qx::ListaDocumentosScreen *>(e.app->router().paginaActual());
        QVERIFY(l);
        QTRY_VERIFY(!l->controlador().cargando() && !l->filtrados().empty());
        // One page drawn, not the period.
        QCOMPARE(l->filtrados().size(), size_t(50));
        QVERIFY(soloLasDeLaPantalla(l));
        if (!serie.isEmpty()) {
            for (QAbstractButton *c : l->series()->chips())
                if (c->text() == QStringLiteral("Serie ") + serie) c->click();
            QCOMPARE(*l->series()->serie(), serie);
            QTRY_VERIFY(!l->controlador().cargando());
        }
        l->buscador()->setText(busqueda);
        QTRY_VERIFY(!l->controlador().cargando());

        const QString q = busqueda.trimmed().toLower();
        std::vector<const DocListaPaginada *> esperados;
        for (const auto &d : docs) {
            const std::string s = d.serie.value_or("F");
            if (!serie.isEmpty() && s != serie.toStdString()) continue;
            if (!QString::fromStdString(d.numero).toLower().contains(q) &&
                !QString::fromStdString(d.cliente).toLower().contains(q))
                continue;
            esperados.push_back(&d);
        }
        std::sort(esperados.begin(), esperados.end(), [](auto *a, auto *b) {
            return std::tie(a->fecha, a->numero, a->id) > std::tie(b->fecha, b->numero, b->id);
        });
        hastaElFinalPaginado(l);
        const std::vector<qx::Documento> vistos = l->filtrados();
        QCOMPARE(vistos.size(), esperados.size());
        std::set<std::string> ids;
        for (size_t i = 0; i < esperados.size(); ++i) {
            QCOMPARE(vistos[i].id, esperados[i]->id);
            ids.insert(vistos[i].id);
        }
        QCOMPARE(ids.size(), esperados.size());
        QVERIFY(esperados.empty() || soloLasDeLaPantalla(l));
        // The "PDF" button follows the period's documents, whatever the search finds.
        QVERIFY(l->botonPdf()->isVisibleTo(l));
        // The report holds every document of the list.
        const std::vector<qx::Documento> informe =
            qxtest::esperar(l->controlador().todosLosMostrados());
        QCOMPARE(informe.size(), esperados.size());
    }

    // The series offered come from the documents of the type, with the default one for
    // those stored without a series.
    void seriesOfrecidas() {
        qxtest::EntornoPantalla e;
        e.entrarAdministrador();
        sembrarDocumentosPaginados(e, 30);
        qxtest::esperar(e.backend->insert("documentos", Json{{"id", qx::nuevoUuid()},
                                                             {"empresa_id", e.empresa.empresaId},
                                                             {"tipo", "presupuesto"},
                                                             {"serie", "Z"},
                                                             {"fecha", "2025-03-01T10:00:00Z"}}));
        qx::listados::ListadoDocumentosRepository repo(*e.backend, e.empresa.empresaId,
                                                       qx::TipoDocumento::factura);
        QCOMPARE(qxtest::esperar(repo.series()), (std::vector<std::string>{"A", "F"}));
        qx::listados::ListadoDocumentosRepository presupuestos(*e.backend, e.empresa.empresaId,
                                                               qx::TipoDocumento::presupuesto);
        QCOMPARE(qxtest::esperar(presupuestos.series()), (std::vector<std::string>{"Z"}));
    }
};

QTEST_MAIN(TestListaDocumentosPaginada)
#include "sesion/router/rutas.h"
#include "test_lista_documentos_paginada.moc"
