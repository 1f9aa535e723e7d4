// The gallery of the period filter: each kind inside its labelled group, with the series
// group, and the range picker, in the light and the dark look.

#include "core/platform/fuentes.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/galeria.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

class TestGaleriaPeriodo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Registers the compiled-in font resource by hand, which Qt needs when a resource file
        // lives in a static library; it has to come before the fonts are registered.
        Q_INIT_RESOURCE(quexal_fonts);
        registrarFuentes();
    }

    void galeria_data() { qxtest::filasTemas(); }

    void galeria() {
        QFETCH(bool, oscuro);
        // Applies the look and returns the suffix that ends both picture names.
        const QString s = qxtest::aplicarTema(oscuro);
        qxtest::RelojInstalado reloj(QDateTime(QDate(2026, 3, 20), QTime(10, 0), Qt::UTC));

        QWidget pagina;
        pagina.setAutoFillBackground(true);
        auto *col = new QVBoxLayout(&pagina);
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(14);
        std::vector<FiltroPeriodoWidget *> filtros;
        for (int i = 0; i < 4; ++i) {
            auto *f = new FiltroPeriodoWidget;
            f->fijarAnios({2026, 2025, 2024});
            // Replaces the range dialog with a coroutine that returns 1 to 15 March 2026
            // immediately, so the click on the by-date chip below completes with a known range.
            f->fijarSelectorRango(
                [](QWidget *, QDate, QDate,
                   std::optional<RangoDias>) -> QCoro::Task<std::optional<RangoDias>> {
                    co_return RangoDias{QDate(2026, 3, 1), QDate(2026, 3, 15)};
                });
            filtros.push_back(f);
            // The group goes into the layout, which hands its ownership to the page; the pointers
            // in filtros are only borrowed for the clicks.
            col->addWidget(new GrupoFiltro(QStringLiteral("PERÍODO"), QColor(0x7864C8), f));
        }
        auto *series = new GrupoSeries;
        series->fijarSeries({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("R")});
        col->addWidget(new GrupoFiltro(QStringLiteral("SERIE"), QColor(0x1A916E), series));
        // Takes up the spare height at the bottom, so the groups keep their natural size.
        col->addStretch(1);
        // Four filters side by side with the series: a sample sheet, not a screen.
        pagina.setProperty("qxMuestrario", true);
        pagina.resize(900, 560);
        pagina.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pagina));
        // Filters 1 to 3 are switched by their chips to quarter, year and dates, while filter 0
        // keeps the kind it starts with.
        filtros[1]->chipTipo(TipoPeriodo::porTrimestre)->click();
        filtros[2]->chipTipo(TipoPeriodo::porAnio)->click();
        filtros[3]->chipTipo(TipoPeriodo::porFecha)->click();
        QTest::qWait(100);
        QVERIFY(qxtest::guardarEnGaleria(qxtest::fotoLegible(&pagina),
                                         QStringLiteral("periodo_filtros") + s));

        QWidget ventana;
        ventana.resize(700, 600);
        ventana.show();
        // Selectable days run from 1 January 2024 to the fixed clock's today, with 2 to 12 March
        // already chosen. The dialog is declared after its parent window, so it is destroyed first
        // and the parent does not delete it a second time.
        DialogRangoFechas d(QDate(2024, 1, 1), QDate(2026, 3, 20),
                            RangoDias{QDate(2026, 3, 2), QDate(2026, 3, 12)}, &ventana);
        d.abrir();
        QTRY_VERIFY(d.isVisible());
        QTest::qWait(100);
        // The dialog is photographed alone and then laid on the theme's background colour.
        const QImage hoja = qxtest::fotoLegible(&d);
        QVERIFY(qxtest::guardarEnGaleria(
            qxtest::sobreFondo(hoja, QXTheme::segun(oscuro).colores().fondo),
            QStringLiteral("periodo_rango") + s));
        d.reject();
    }
};

QTEST_MAIN(TestGaleriaPeriodo)
#include "support/textos_que_caben.h"
#include "test_galeria_periodo.moc"
