/*
 * Builds a form for a name, a colour and an icon and passes the three to the caller's coroutine.
 * Clicks on swatches and cells go through elegirColor and elegirIcono, which store the value and
 * call refrescar; that sets each button's checked state from color_ and icono_, so the fields
 * decide and the buttons only show. The name lives in its line edit alone and is trimmed when
 * read. While a save runs, guardando_ keeps the save button disabled.
 */
#include "shared/widgets/dialog_familia.h"
#include "shared/widgets/etiqueta_tema.h"

#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/valor_animado.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

namespace {

// How long a swatch or a cell takes to change its look.
constexpr int kTransicionFamiliaMs = 150;

// A round colour swatch; the chosen one has a ring in the text colour and a white tick,
// which fade in and out as the choice changes.
class MuestraFamilia : public QAbstractButton {
public:
    MuestraFamilia(std::uint32_t argb, QWidget *padre)
        : QAbstractButton(padre), argb_(argb), marca_(this, kTransicionFamiliaMs, 0.0) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        // The name carries the colour as eight hex digits, so 0xFF1A916E gives "color_ff1a916e".
        setObjectName(QStringLiteral("color_%1").arg(argb, 8, 16, QLatin1Char('0')));
        connect(this, &QAbstractButton::toggled, this, [this](bool si) { marca_.ir(si ? 1 : 0); });
    }
    const ValorAnimado &marca() const { return marca_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(argb_));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const double t = marca_.valor();
        if (t <= 0) return;
        p.setOpacity(t);
        p.setPen(QPen(QXTheme::de(this).colores().onSurface, 3));
        p.setBrush(Qt::NoBrush);
        // A 3 px pen is centred on its path: inset by 1.5, the ring covers the outer 3 px and is
        // not cut by the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        pintarIcono(p, Icono::Marca, QRectF(10, 10, 16, 16), Qt::white);
    }

private:
    std::uint32_t argb_;
    ValorAnimado marca_;
};

// One cell of the icon grid: a family icon (or the no-icon glyph) on a rounded square.
class CeldaIconoFamilia : public QAbstractButton {
public:
    // The colour comes as a function, not a value, so each repaint asks for the one chosen at that
    // moment.
    CeldaIconoFamilia(std::optional<std::string> key, std::function<QColor()> color, QWidget *padre)
        : QAbstractButton(padre), key_(std::move(key)), color_(std::move(color)),
          seleccion_(this, kTransicionFamiliaMs, 0.0) {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("icono_") +
                      (key_ ? QString::fromStdString(*key_) : QStringLiteral("ninguno")));
        connect(this, &QAbstractButton::toggled, this,
                [this](bool si) { seleccion_.ir(si ? 1 : 0); });
    }
    const ValorAnimado &seleccion() const { return seleccion_; }

protected:
    // The look of a chosen cell and of one not chosen, mixed by how far the change went.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto &c = QXTheme::de(this).colores();
        const QColor elegido = color_();
        const double t = seleccion_.valor();
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The border grows with the change, from 1 px unchosen to 2 px chosen; halfway it is 1.5.
        p.setPen(QPen(mezclarColor(c.outline, elegido, t), 1 + t));
        p.setBrush(mezclarColor(conOpacidad(c.onSurface, 0.06), conOpacidad(elegido, 0.15), t));
        p.drawRoundedRect(r, 8, 8);
        if (!key_) {
            pintarIcono(p, Icono::Prohibido, QRectF(12, 12, 20, 20),
                        mezclarColor(conOpacidad(c.onSurface, 0.3), elegido, t));
            return;
        }
        pintarFamiliaIcon(p, key_, QRectF(11, 11, 22, 22),
                          mezclarColor(c.onSurfaceVariant, elegido, t));
    }

private:
    std::optional<std::string> key_;
    std::function<QColor()> color_;
    ValorAnimado seleccion_;
};

}  // namespace

// Built at the first call and shared afterwards. The first entry equals kColorPorDefecto, so a new
// family starts with a swatch checked; a family whose colour is not listed shows none checked and
// keeps its colour until another is picked.
const std::vector<std::uint32_t> &DialogFamilia::paleta() {
    static const std::vector<std::uint32_t> p = {0xFF1A916E, 0xFFE8533A, 0xFFB07D04, 0xFF7864C8,
                                                 0xFF185FA5, 0xFF993556, 0xFF3B6D11, 0xFF888780};
    return p;
}

DialogFamilia::DialogFamilia(QWidget *parent, std::optional<Familia> familia, Guardar guardar)
    : DialogRedondeado(parent, 16, true), accion_(std::move(guardar)),
      color_(familia ? familia->color : kColorPorDefecto),
      icono_(familia ? familia->iconId : std::nullopt) {
    setObjectName(QStringLiteral("DialogoFamilia"));
    QVBoxLayout *v = contenido();
    v->setSpacing(12);
    auto *titulo = new QLabel(
        familia ? QStringLiteral("Editar familia") : QStringLiteral("Nueva familia"), this);
    titulo->setObjectName(QStringLiteral("tituloDialogo"));
    QFont ft = titulo->font();
    ft.setPixelSize(20);
    ft.setBold(true);
    titulo->setFont(ft);
    v->addWidget(titulo);

    nombre_ = new QLineEdit(familia ? QString::fromStdString(familia->nombre) : QString(), this);
    nombre_->setObjectName(QStringLiteral("nombreFamilia"));
    nombre_->setPlaceholderText(QStringLiteral("Nombre"));
    nombre_->setMinimumHeight(42);
    // refrescar uses guardar_, which is still null here. The initial text went in through the line
    // edit's constructor, before this connection, so no signal arrives until the button exists.
    connect(nombre_, &QLineEdit::textChanged, this, [this] { refrescar(); });
    v->addWidget(nombre_);
    v->addWidget(crearEtiqueta(QStringLiteral("Color"), 0, true, this));
    v->addWidget(construirPaleta());
    v->addWidget(crearEtiqueta(QStringLiteral("Icono"), 0, true, this));
    v->addWidget(construirIconos());

    auto *acciones = new QHBoxLayout;
    acciones->addStretch();
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cancelarFamilia"));
    cancelar->setProperty("qxVariante", QStringLiteral("tenue"));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    guardar_ = new QPushButton(QStringLiteral("Guardar"), this);
    guardar_->setObjectName(QStringLiteral("guardarFamilia"));
    guardar_->setMinimumWidth(110);
    // The constructor's parameter hides the method of the same name, hence the explicit this.
    connect(guardar_, &QPushButton::clicked, this, [this] { this->guardar(); });
    acciones->addWidget(cancelar);
    acciones->addWidget(guardar_);
    v->addLayout(acciones);
    // The 360 has room for both rows: eight swatches of 36 with seven gaps of 10 take 358, seven
    // cells of 44 with six gaps of 8 take 356.
    setFixedWidth(360 + v->contentsMargins().left() + v->contentsMargins().right());
    nombre_->setFocus();
    refrescar();
    GuardaCambios::deFormulario(this, guardar_, QStringLiteral("la familia"));
}

QWidget *DialogFamilia::construirPaleta() {
    auto *fila = new QWidget(this);
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    for (std::uint32_t c : paleta()) {
        auto *m = new MuestraFamilia(c, fila);
        // A QAbstractButton is not checkable by default and ignores setChecked then: without this,
        // toggled would never fire and the ring would never show.
        m->setCheckable(true);
        connect(m, &QAbstractButton::clicked, this, [this, c] { elegirColor(c); });
        h->addWidget(m);
        muestras_.emplace_back(c, m);
    }
    h->addStretch();
    return fila;
}

QWidget *DialogFamilia::construirIconos() {
    auto *caja = new QWidget(this);
    auto *g = new QGridLayout(caja);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    // The two vectors run in parallel, one entry per cell at the same index. Entry 0 is the
    // no-icon cell, with an empty tooltip.
    std::vector<std::optional<std::string>> claves{std::nullopt};
    std::vector<QString> ayudas{QString()};
    for (const FamiliaIconMeta &m : FamiliaIconRegistry::todos()) {
        claves.emplace_back(m.key);
        ayudas.push_back(QString::fromStdString(m.label));
    }
    const auto color = [this] { return QColor::fromRgba(color_); };
    for (std::size_t i = 0; i < claves.size(); ++i) {
        auto *c = new CeldaIconoFamilia(claves[i], color, caja);
        c->setCheckable(true);
        c->setToolTip(ayudas[i]);
        connect(c, &QAbstractButton::clicked, this, [this, k = claves[i]] { elegirIcono(k); });
        // Seven cells to a row: the cell with index 8 lands in row 1, column 1.
        g->addWidget(c, int(i / 7), int(i % 7));
        celdas_.emplace_back(claves[i], c);
    }
    // Column 7 holds no cell; it takes the spare width so that the cells stay together at the
    // left.
    g->setColumnStretch(7, 1);
    return caja;
}

// The click has already flipped the button when this runs. Pressing the chosen swatch again
// unchecks it, and refrescar checks it back, so a click never leaves the dialog without a colour.
void DialogFamilia::elegirColor(std::uint32_t color) {
    color_ = color;
    refrescar();
}

void DialogFamilia::elegirIcono(std::optional<std::string> key) {
    icono_ = std::move(key);
    refrescar();
}

// Brings the buttons in line with the fields. setChecked emits toggled, which drives the fades,
// but not clicked, so this does not call itself through elegirColor or elegirIcono.
void DialogFamilia::refrescar() {
    for (auto &[c, b] : muestras_) b->setChecked(c == color_);
    for (auto &[k, b] : celdas_) {
        b->setChecked(k == icono_);
        // A new colour leaves the checked states of the cells as they were, so setChecked alone
        // would not repaint the chosen cell in it.
        b->update();
    }
    guardar_->setEnabled(!guardando_ && !nombre_->text().trimmed().isEmpty());
    guardar_->setText(guardando_ ? QStringLiteral("Guardando…") : QStringLiteral("Guardar"));
}

QCoro::Task<void> DialogFamilia::guardar() {
    // The method is public, so the disabled button is not enough to keep out a second save or a
    // blank name.
    if (guardando_ || nombre_->text().trimmed().isEmpty()) co_return;
    guardando_ = true;
    refrescar();
    // Turns null if the dialog is destroyed during the wait; after the co_await no member may be
    // touched before checking it.
    QPointer<DialogFamilia> yo(this);
    const QString nombre = nombre_->text().trimmed();
    // A copy in this frame: the dialog (and its action) may go while the save runs.
    const Guardar accion = accion_;
    const std::uint32_t color = color_;
    const std::optional<std::string> icono = icono_;
    try {
        co_await accion(nombre, color, icono);
    } catch (const std::exception &e) {
        if (!yo) co_return;
        // The dialog stays open with what was entered, and the button is enabled again for another
        // try.
        guardando_ = false;
        refrescar();
        mostrarError(parentWidget() ? parentWidget() : this,
                     QStringLiteral("Error al guardar: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!yo) co_return;
    // Lowered before closing, so that guardando() answers false to whoever reacts to the dialog's
    // acceptance.
    guardando_ = false;
    accept();
}

}  // namespace qx
