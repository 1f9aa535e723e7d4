// The family icons of the icon registry: each key draws its own picture (a probe inside
// its main shape takes the family colour on either theme's surface), unknown keys fall
// back to the category glyph, the catalogue's order and lookups, repaint rules, and the
// family dialog's choices (no icon clears it, a failed save is shown and can be retried).

#include "shared/widgets/dialog_familia.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"
#include "support/avisos.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace qx;

namespace {

// Paints family icons into small images and judges them by their pixels: against the family
// colour, against each other and against the fall-back glyph. This helper makes the picture, and
// the two after it compare single pixels and count those that differ. The drawing tests share
// them, so a change in a tolerance or in the default side of 44 moves the thresholds of several
// tests at once. The last test leaves the pictures aside and runs the family dialog with a save
// action that fails on demand.
QImage dibujarFamilia(const std::optional<std::string> &key, const QColor &color,
                      const QColor &fondo, int lado = 44) {
    QImage img(lado, lado, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before the icon is painted
    // over it.
    img.fill(fondo);
    QPainter p(&img);
    pintarFamiliaIcon(p, key, QRectF(0, 0, lado, lado), color);
    return img;
}

// Compares channel by channel and leaves alpha out. A difference equal to the tolerance still
// counts as alike: with 6, a red of 100 matches 106 but not 107.
bool parecidoIconosFamilia(QRgb a, QRgb b, int tolerancia = 6) {
    return std::abs(qRed(a) - qRed(b)) <= tolerancia &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerancia &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerancia;
}

// Pixels that differ between two pictures.
int distintos(const QImage &a, const QImage &b) {
    // The loops follow the size of the first image, so the second must be at least as large. The
    // tolerance of 20 keeps faint differences at smoothed edges out of the count.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!parecidoIconosFamilia(a.pixel(x, y), b.pixel(x, y), 20)) ++n;
    return n;
}

}  // namespace

class TestIconosFamilia : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    // A point inside each icon's main shape, drawn in the plain family colour.
    void sondaPorIcono_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QPointF>("sonda");
        QTest::addColumn<bool>("oscuro");
        // Points are fractions of the icon's side, so they hold at any size. One that falls on a
        // detail or an edge fails even if the icon is right: move the point when a drawing
        // changes.
        const std::pair<const char *, QPointF> sondas[] = {
            {"tijera", {0.50, 0.47}},  {"peinado", {0.5, 0.75}},    {"champu", {0.6, 0.7}},
            {"secador", {0.5, 0.4}},   {"navaja", {0.5, 0.75}},     {"laca", {0.5, 0.6}},
            {"cafe", {0.5, 0.65}},     {"cerveza", {0.44, 0.45}},   {"pincho", {0.5, 0.8}},
            {"plato", {0.5, 0.8}},     {"refresco", {0.5, 0.6}},    {"chupito", {0.55, 0.6}},
            {"combinado", {0.5, 0.6}}, {"hamburguesa", {0.5, 0.8}}, {"complementos", {0.5, 0.8}},
            {"postre", {0.45, 0.5}},   {"camiseta", {0.35, 0.7}},   {"pantalon", {0.2, 0.6}},
            {"falda", {0.2, 0.75}},    {"bolso", {0.3, 0.75}},      {"cinturon", {0.4, 0.45}},
            {"zapato", {0.5, 0.6}},    {"accesorio", {0.44, 0.25}},
        };
        // 23 icons on two surfaces give 46 rows, with tags such as "cafe oscuro".
        for (bool oscuro : {false, true})
            for (const auto &[key, p] : sondas)
                QTest::addRow("%s %s", key, oscuro ? "oscuro" : "claro")
                    << QString::fromLatin1(key) << p << oscuro;
    }
    void sondaPorIcono() {
        QFETCH(QString, key);
        QFETCH(QPointF, sonda);
        QFETCH(bool, oscuro);
        // The theme is asked for its surface colour without being applied, so the rows do not
        // affect one another.
        const QColor fondo = QXTheme::segun(oscuro).colores().surface;
        const QColor color = QColor::fromRgba(0xFFE8533A);
        const QImage img = dibujarFamilia(key.toStdString(), color, fondo);
        // For "tijera", 0.50 × 44 is 22 and 0.47 × 44 is 20.68, cut to 20: the pixel read is (22,
        // 20).
        const QPoint px(int(sonda.x() * 44), int(sonda.y() * 44));
        QVERIFY2(parecidoIconosFamilia(img.pixel(px), color.rgb()),
                 qPrintable(QStringLiteral("%1 en %2,%3: %4")
                                .arg(key)
                                .arg(px.x())
                                .arg(px.y())
                                .arg(QColor(img.pixel(px)).name())));
        // Its own drawing, not the fall-back glyph.
        QVERIFY(distintos(img, dibujarFamilia(std::nullopt, color, fondo)) > 40);
    }

    // Every key draws a picture of its own.
    void cadaIconoDistinto() {
        const auto todos = FamiliaIconRegistry::todos();
        const QColor fondo = Qt::white, color = QColor::fromRgba(0xFF185FA5);
        // Each pair is compared once, 23 × 22 / 2 = 253 in all. Starting j at i + 1 also keeps an
        // icon from being compared with itself, which would give 0. More than 30 of the 1936
        // pixels must differ.
        for (std::size_t i = 0; i < todos.size(); ++i)
            for (std::size_t j = i + 1; j < todos.size(); ++j)
                QVERIFY2(distintos(dibujarFamilia(todos[i].key, color, fondo),
                                   dibujarFamilia(todos[j].key, color, fondo)) > 30,
                         (todos[i].key + " / " + todos[j].key).c_str());
    }

    void respaldo_data() {
        // The flag separates having no key from having one that is not in the registry; the key
        // column alone cannot say which is meant.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ausente");
        QTest::newRow("sin icono") << QString() << true;
        // Lookups are exact: neither capitals nor a trailing blank are put right, so these two
        // fall back although "cafe" exists.
        QTest::newRow("mayúscula") << QStringLiteral("Cafe") << false;
        QTest::newRow("blanco detrás") << QStringLiteral("cafe ") << false;
        QTest::newRow("vacía") << QString() << false;
        QTest::newRow("desconocida") << QStringLiteral("pizza") << false;
    }
    void respaldo() {
        QFETCH(QString, key);
        QFETCH(bool, ausente);
        const std::optional<std::string> k =
            ausente ? std::nullopt : std::optional<std::string>(key.toStdString());
        // Without a key the first half is already true, which keeps *k from being read on an empty
        // optional.
        QVERIFY(!k || !FamiliaIconRegistry::getPainter(*k, Qt::red));
        const QColor color = QColor::fromRgba(0xFF3B6D11);
        QImage categoria(44, 44, QImage::Format_ARGB32);
        categoria.fill(Qt::white);
        QPainter p(&categoria);
        pintarIcono(p, Icono::Categoria, QRectF(0, 0, 44, 44), color);
        // Ends the painting before the image is read.
        p.end();
        // Zero means that no pixel is more than 20 away in any channel from the category glyph
        // painted directly.
        QCOMPARE(distintos(dibujarFamilia(k, color, Qt::white), categoria), 0);
    }

    void catalogo() {
        const auto todos = FamiliaIconRegistry::todos();
        // The whole list is the three groups together, 6 + 10 + 7 = 23. An icon added to the
        // registry changes this total and its group's size, and needs a point of its own in the
        // probe table.
        QCOMPARE(todos.size(), std::size_t(23));
        QCOMPARE(todos.front().key, std::string("tijera"));
        QCOMPARE(todos.back().key, std::string("accesorio"));
        QCOMPARE(FamiliaIconRegistry::peluqueria().size(), std::size_t(6));
        QCOMPARE(FamiliaIconRegistry::barRestaurante().size(), std::size_t(10));
        QCOMPARE(FamiliaIconRegistry::ropaModa().size(), std::size_t(7));
        // The extra parentheses are needed: braces do not protect commas from the preprocessor,
        // which would split the value into two macro arguments.
        QCOMPARE(FamiliaIconRegistry::barRestaurante().front(), (FamiliaIconMeta{"cafe", "Cafés"}));
        for (const auto &m : todos) QVERIFY(FamiliaIconRegistry::getPainter(m.key, Qt::red));
    }

    void repintar() {
        // Plays the part of the painter used before. The new one is asked whether it must paint
        // again: not for the same key and colour, but yes for one step of blue or a change in
        // alpha alone.
        const auto a = *FamiliaIconRegistry::getPainter("cafe", QColor(10, 20, 30));
        QVERIFY(!FamiliaIconRegistry::getPainter("cafe", QColor(10, 20, 30))->shouldRepaint(a));
        QVERIFY(FamiliaIconRegistry::getPainter("cafe", QColor(10, 20, 31))->shouldRepaint(a));
        QVERIFY(FamiliaIconRegistry::getPainter("cafe", QColor(10, 20, 30, 200))->shouldRepaint(a));
    }

    // The same key at 22 and at 44 is the same picture scaled.
    void escala() {
        const QColor color = QColor::fromRgba(0xFF7864C8);
        const QImage grande = dibujarFamilia(std::string("cafe"), color, Qt::white, 44);
        const QImage pequena = dibujarFamilia(std::string("cafe"), color, Qt::white, 22);
        // Smooth scaling blends the edges differently from drawing at 22, so the two cannot match
        // exactly. The limit is 484 / 6, which is 80 in whole numbers: up to 79 pixels may differ.
        const QImage reducida =
            grande.scaled(22, 22, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(distintos(pequena, reducida) < 22 * 22 / 6);
    }

    // "No icon" reaches the save action as none; a failing save is shown and leaves the
    // dialog usable; a name of blanks never saves.
    void dialogoFamilia() {
        Familia f;
        f.id = "f1";
        f.nombre = "Cafés";
        f.color = 0xFF123456;  // outside the palette: kept
        f.iconId = "cafe";
        int llamadas = 0;
        bool fallar = true;
        // Starts with a value so that finding none at the end proves the action received none, and
        // not that it never wrote here. The variables the action captures by reference are
        // declared before ventana, so they outlive it.
        std::optional<std::string> icono = std::string("x");
        std::uint32_t color = 0;
        QString nombre;
        QWidget ventana;
        ventana.resize(800, 600);
        ventana.show();
        auto *d = new DialogFamilia(
            &ventana, f,
            [&](QString n, std::uint32_t c, std::optional<std::string> i) -> QCoro::Task<void> {
                // Counted before the failure, so that the failed attempt shows in the total too.
                ++llamadas;
                if (fallar) throw std::runtime_error("sin conexión");
                nombre = n;
                color = c;
                icono = i;
                co_return;
            });
        d->abrir();
        QCOMPARE(d->iconoElegido(), std::optional<std::string>("cafe"));
        d->campoNombre()->setText(QStringLiteral("   "));
        QVERIFY(!d->botonGuardar()->isEnabled());
        d->campoNombre()->setText(QStringLiteral("  Cafés y tés "));
        // Choosing no icon is a choice of its own and must replace the "cafe" the dialog opened
        // with.
        d->elegirIcono(std::nullopt);
        d->botonGuardar()->click();
        QTRY_COMPARE(llamadas, 1);
        // The save is a coroutine, so the test waits until the dialog has finished with the
        // failure before it looks at the button and the notice.
        QTRY_VERIFY(!d->guardando());
        QVERIFY(d->botonGuardar()->isEnabled());
        QVERIFY(d->isVisible());
        QVERIFY(!qxtest::textosAvisos(&ventana).isEmpty());
        fallar = false;
        // Nothing is typed or chosen again: the values checked below also show that the name,
        // colour and icon survived the failed save. The name arrives without its outer blanks.
        d->botonGuardar()->click();
        QTRY_COMPARE(llamadas, 2);
        QCOMPARE(nombre, QStringLiteral("Cafés y tés"));
        QCOMPARE(color, std::uint32_t(0xFF123456));
        QCOMPARE(icono, std::nullopt);
        QTRY_VERIFY(!d->isVisible());
        // And the record clears it: copyWith with an explicit none.
        QCOMPARE(f.copyWith("x", 1, Opcional<std::string>::tal(std::nullopt)).iconId, std::nullopt);
    }
};

QTEST_MAIN(TestIconosFamilia)
#include "test_iconos_familia.moc"
