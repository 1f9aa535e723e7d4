/*
 * Shows and edits a period held in a FiltroPeriodo. A click changes filtro_, refrescar() copies
 * the new state into the chips, the dropdown and the visible row, and cambiado comes last, so a
 * listener finds filter and widgets in agreement. Choosing dates takes a longer way: a coroutine
 * waits for selector_ and changes the filter after the answer. GrupoSeries works alike with an
 * optional series, where no value means all of them. GrupoFiltro paints a captioned box around
 * whatever content it is given.
 */
#include "shared/widgets/filtro_periodo_widget.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace qx {

namespace {

// Converted to local time before the date is taken, since near midnight the UTC date can be a
// different day.
QDate hoy() { return Clock::actual().now().toLocalTime().date(); }

// A scroll area that shows what lies behind it (the tint of a filter group).
void hacerTransparente(QScrollArea *zona, QWidget *contenido) {
    // The name ties the style rule to this one widget; a rule for plain QWidget would also match
    // the widgets inside it.
    contenido->setObjectName(QStringLiteral("qxFilaDesplazable"));
    zona->setStyleSheet(QStringLiteral(
        "QScrollArea{background:transparent;} QWidget#qxFilaDesplazable{background:transparent;}"));
    zona->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns this property on, so this function has to run after setWidget,
    // as it does in both of its callers.
    contenido->setAutoFillBackground(false);
}

// A row of widgets that scrolls sideways when it does not fit, without a visible bar.
QWidget *filaDesplazable(QWidget *contenido, QWidget *parent) {
    auto *zona = crearDesplazamiento(nullptr, parent);
    zona->setWidget(contenido);
    zona->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zona->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is read once from the size hint, so `contenido` must already hold its widgets
    // when it is passed in.
    zona->setFixedHeight(contenido->sizeHint().height());
    hacerTransparente(zona, contenido);
    return zona;
}

void dibujarCalendario(QPainter &p, const QRectF &r, const QColor &color) {
    p.save();
    prepararRejilla(p, r, color, 1.8);
    p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
    p.restore();
}

void dibujarRango(QPainter &p, const QRectF &r, const QColor &color) {
    // dibujarCalendario restores the painter before it returns, so the grid has to be prepared
    // again for the line drawn inside the calendar.
    dibujarCalendario(p, r, color);
    p.save();
    prepararRejilla(p, r, color, 1.8);
    p.drawLine(QPointF(7.5, 15), QPointF(16.5, 15));
    p.restore();
}

}  // namespace

void FiltroPeriodoWidget::fijarColor(const QColor &acento) { fijarColores(acento, acento, acento); }

// Chips in hidden rows are coloured too, so a later change of kind needs no new colouring.
void FiltroPeriodoWidget::fijarColores(const QColor &tipos, const QColor &meses,
                                       const QColor &trimestres) {
    for (const auto &[tipo, chip] : chipsTipo_) colorearChip(chip, tipos);
    for (QAbstractButton *chip : chipsMes_) colorearChip(chip, meses);
    for (QAbstractButton *chip : chipsTrimestre_) colorearChip(chip, trimestres);
}

FiltroPeriodoWidget::FiltroPeriodoWidget(QWidget *parent)
    : QWidget(parent), filtro_(hoy()), selector_(&DialogRangoFechas::elegir) {
    const QXTheme &tema = QXTheme::de(this);
    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);

    // First row: the kinds.
    auto *tipos = new QWidget(this);
    auto *filaTipos = new QHBoxLayout(tipos);
    filaTipos->setContentsMargins(0, 0, 0, 0);
    filaTipos->setSpacing(6);
    auto *grupoTipos = new QButtonGroup(this);
    const std::pair<TipoPeriodo, QString> nombres[] = {
        {TipoPeriodo::porMes, QStringLiteral("Por mes")},
        {TipoPeriodo::porTrimestre, QStringLiteral("Por trimestre")},
        {TipoPeriodo::porAnio, QStringLiteral("Por año")},
        {TipoPeriodo::porFecha, QStringLiteral("Fechas")},
    };
    for (const auto &[tipo, nombre] : nombres) {
        QPushButton *chip = crearChip(nombre, tipos);
        if (tipo == TipoPeriodo::porFecha)
            chip->setIcon(iconoDibujado(dibujarCalendario, tema.colores().onSurface, 16));
        grupoTipos->addButton(chip);
        filaTipos->addWidget(chip);
        chipsTipo_[tipo] = chip;
        // The lambda keeps its own copy of the kind, because the array `nombres` is gone by the
        // time a click arrives.
        const TipoPeriodo t = tipo;
        connect(chip, &QPushButton::clicked, this, [this, t] {
            // The filter is not touched yet: elegirFechas changes it once the picker has answered,
            // and does its own refresh and signal.
            if (t == TipoPeriodo::porFecha) {
                sinEsperar(elegirFechas());
                return;
            }
            filtro_.elegirTipo(t);
            refrescar();
            Q_EMIT cambiado();
        });
    }
    filaTipos->addStretch(1);
    columna->addWidget(tipos);

    // Second row, by kind.
    auto *segunda = new QWidget(this);
    auto *fila = new QHBoxLayout(segunda);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(8);
    anio_ = new QComboBox(segunda);
    anio_->setMinimumWidth(90);
    // activated comes from a choice by the user, not from the setCurrentIndex in refrescarAnios.
    // It also comes when the same year is picked again, which the comparison below drops without a
    // reload.
    connect(anio_, &QComboBox::activated, this, [this](int i) {
        const int anio = anio_->itemData(i).toInt();
        if (anio == filtro_.anio()) return;
        filtro_.elegirAnio(anio);
        refrescar();
        Q_EMIT cambiado();
    });
    fila->addWidget(anio_);

    // Made without a parent because setWidget, called in filaDesplazable, hands it to the scroll
    // area.
    auto *meses = new QWidget;
    auto *filaMeses = new QHBoxLayout(meses);
    filaMeses->setContentsMargins(0, 0, 0, 0);
    filaMeses->setSpacing(6);
    auto *grupoMeses = new QButtonGroup(this);
    for (int m = 1; m <= 12; ++m) {
        QPushButton *chip = crearChip(nombreMesAbreviado(m), meses);
        grupoMeses->addButton(chip);
        filaMeses->addWidget(chip);
        // Chips are stored in order from month 1, so month m is found at index m - 1; refrescar()
        // and chipMes() count on it.
        chipsMes_.push_back(chip);
        connect(chip, &QPushButton::clicked, this, [this, m] {
            filtro_.elegirMes(m);
            refrescar();
            Q_EMIT cambiado();
        });
    }
    filaMeses_ = filaDesplazable(meses, segunda);
    fila->addWidget(filaMeses_, 1);

    filaTrimestres_ = new QWidget(segunda);
    auto *filaTrim = new QHBoxLayout(filaTrimestres_);
    filaTrim->setContentsMargins(0, 0, 0, 0);
    filaTrim->setSpacing(6);
    auto *grupoTrim = new QButtonGroup(this);
    for (int t = 1; t <= 4; ++t) {
        QPushButton *chip = crearChip(QStringLiteral("T%1").arg(t), filaTrimestres_);
        grupoTrim->addButton(chip);
        filaTrim->addWidget(chip);
        chipsTrimestre_.push_back(chip);
        connect(chip, &QPushButton::clicked, this, [this, t] {
            filtro_.elegirTrimestre(t);
            refrescar();
            Q_EMIT cambiado();
        });
    }
    filaTrim->addStretch(1);
    fila->addWidget(filaTrimestres_, 1);

    filaRango_ = new QWidget(segunda);
    auto *filaR = new QHBoxLayout(filaRango_);
    filaR->setContentsMargins(0, 0, 0, 0);
    filaR->setSpacing(6);
    auto *iconoRango = new VistaIcono(dibujarRango, tema.colores().primary, 20, filaRango_);
    filaR->addWidget(iconoRango);
    rango_ = new QLabel(filaRango_);
    rango_->setFont(tema.fuente(EstiloTexto::BodyMedium));
    filaR->addWidget(rango_);
    filaR->addStretch(1);
    fila->addWidget(filaRango_, 1);
    fila->addStretch(0);
    columna->addWidget(segunda);

    refrescarAnios();
    // refrescar() reaches for all twelve month chips, the four quarter chips and each row, so it
    // can run only now that they all exist.
    refrescar();
}

void FiltroPeriodoWidget::fijarAnios(std::vector<int> anios) {
    filtro_.fijarAnios(std::move(anios));
    // Emits nothing, so a screen that calls this while it answers cambiado does not start another
    // round.
    refrescarAnios();
}

void FiltroPeriodoWidget::refrescarAnios() {
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from being heard as changes.
    const QSignalBlocker bloqueo(anio_);
    anio_->clear();
    for (int a : filtro_.aniosDesplegable()) anio_->addItem(QString::number(a), a);
    // The year is stored as item data as well as text, so it can be looked up as a number. For a
    // year that is not in the list findData gives -1, and the dropdown shows none selected.
    anio_->setCurrentIndex(anio_->findData(filtro_.anio()));
}

void FiltroPeriodoWidget::refrescar() {
    const TipoPeriodo tipo = filtro_.tipo();
    for (auto &[t, chip] : chipsTipo_) chip->setChecked(t == tipo);
    // In an exclusive button group, unchecking the checked chip has no effect; checking another
    // one is what releases it. Going from March to May, chip 3 stays checked until the loop
    // reaches 5.
    for (int m = 1; m <= 12; ++m) chipsMes_[size_t(m - 1)]->setChecked(m == filtro_.mes());
    for (int t = 1; t <= 4; ++t)
        chipsTrimestre_[size_t(t - 1)]->setChecked(t == filtro_.trimestre());
    refrescarAnios();
    anio_->setVisible(tipo != TipoPeriodo::porFecha);
    filaMeses_->setVisible(tipo == TipoPeriodo::porMes);
    filaTrimestres_->setVisible(tipo == TipoPeriodo::porTrimestre);
    const auto &rango = filtro_.rango();
    // The date kind without a range has nothing to write here, so the row stays hidden.
    filaRango_->setVisible(tipo == TipoPeriodo::porFecha && rango.has_value());
    if (rango)
        rango_->setText(formatearDia(rango->inicio) + QStringLiteral(" → ") +
                        formatearDia(rango->fin));
}

QCoro::Task<void> FiltroPeriodoWidget::elegirFechas() {
    // A second click while the picker is open ends here, so there is never more than one picker
    // for this widget.
    if (eligiendo_) co_return;
    // The widget can be destroyed while the picker is open. After the wait this pointer is tested
    // before any member is used.
    QPointer<FiltroPeriodoWidget> yo(this);
    eligiendo_ = true;
    const QDate primero = filtro_.primerDiaSeleccionable();
    const QDate ultimo = hoy();
    const std::optional<RangoDias> actual = filtro_.rango();
    std::optional<RangoDias> elegido;
    try {
        elegido = co_await selector_(this, primero, ultimo, actual);
    } catch (...) {
        // A picker that throws counts as cancelled. Going on from here also lets eligiendo_ be
        // reset, without which later clicks would do nothing.
        elegido.reset();
    }
    if (!yo) co_return;
    eligiendo_ = false;
    filtro_.elegirRango(elegido);
    // Needed after a cancel too: the click has already checked the dates chip, and this puts the
    // checks back in line with the filter. The signal is left for a real choice.
    refrescar();
    if (elegido) Q_EMIT cambiado();
}

// ---------------------------------------------------------------------------------

GrupoSeries::GrupoSeries(QWidget *parent) : QWidget(parent) {
    auto *contenido = new QWidget;
    fila_ = new QHBoxLayout(contenido);
    fila_->setContentsMargins(0, 0, 0, 0);
    fila_->setSpacing(6);
    grupo_ = new QButtonGroup(this);
    auto *caja = new QHBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    auto *zona = crearDesplazamiento(nullptr, this);
    zona->setWidget(contenido);
    zona->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hacerTransparente(zona, contenido);
    caja->addWidget(zona);
    // An empty list still makes the \"Todas\" chip, which gives the row its height, and leaves the
    // group hidden.
    fijarSeries({});
}

void GrupoSeries::fijarSeries(std::vector<QString> series) {
    series_ = std::move(series);
    // buttons() returns a separate list, so the group can be emptied while it is walked. Deleting
    // a chip also removes its layout item; the loop after this one takes out what remains, such as
    // the stretch, which would otherwise pile up with each new list.
    for (QAbstractButton *b : grupo_->buttons()) {
        grupo_->removeButton(b);
        delete b;
    }
    while (QLayoutItem *item = fila_->takeAt(0)) delete item;
    auto agregar = [this](const QString &texto, std::optional<QString> serie) {
        QPushButton *chip = crearChip(texto, fila_->parentWidget());
        // serie_ outlives a change of list, so the chip of the same series is checked again. Two
        // empty optionals compare equal, which checks \"Todas\" when no series is chosen.
        chip->setChecked(serie == serie_);
        grupo_->addButton(chip);
        fila_->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, serie] { elegir(serie); });
    };
    agregar(QStringLiteral("Todas"), std::nullopt);
    for (const QString &s : series_) agregar(QStringLiteral("Serie ") + s, s);
    fila_->addStretch(1);
    // Measured after the chips are in place, since the row's size hint depends on them.
    const int alto = fila_->parentWidget()->sizeHint().height();
    if (auto *zona = findChild<QScrollArea *>()) zona->setFixedHeight(alto);
    setVisible(series_.size() >= 2);
}

std::vector<QAbstractButton *> GrupoSeries::chips() const {
    std::vector<QAbstractButton *> r;
    // Read from the layout, which holds the order on screen. The stretch has no widget, and
    // qobject_cast turns that null into null, so it is left out.
    for (int i = 0; i < fila_->count(); ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(fila_->itemAt(i)->widget())) r.push_back(b);
    return r;
}

void GrupoSeries::elegir(std::optional<QString> serie) {
    serie_ = std::move(serie);
    const auto lista = chips();
    // Chip 0 is \"Todas\" and chip i stands for series_[i - 1]. With the series A and B and B
    // chosen, i = 2 compares series_[1] and is checked. serie_ is tested before it is
    // dereferenced.
    for (size_t i = 0; i < lista.size(); ++i)
        lista[i]->setChecked(i == 0 ? !serie_ : serie_ && series_[i - 1] == *serie_);
    Q_EMIT cambiada();
}

// ---------------------------------------------------------------------------------

GrupoFiltro::GrupoFiltro(const QString &titulo, const QColor &color, QWidget *contenido,
                         QWidget *parent)
    : QWidget(parent), color_(color) {
    auto *columna = new QVBoxLayout(this);
    // The left margin is the 3 of the bar drawn in paintEvent plus the same 12 as on the right.
    columna->setContentsMargins(3 + 12, 10, 12, 10);
    columna->setSpacing(6);
    titulo_ = new QLabel(titulo, this);
    QFont f = titulo_->font();
    f.setPointSizeF(9);
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    titulo_->setFont(f);
    // The title in the group's colour, in the shade of it that reads on the group's tint.
    const QColor tinte =
        pintadoSobre(QXTheme::de(this).colores().surfaceContainerHighest, conOpacidad(color, 0.05));
    const QColor tituloColor = legibleSobre(color, tinte);
    QPalette pal = titulo_->palette();
    pal.setColor(QPalette::WindowText, tituloColor);
    titulo_->setPalette(pal);
    // A style sheet that reaches the label wins over its palette, so the colour is given in both
    // places.
    titulo_->setStyleSheet(QStringLiteral("color:%1;").arg(tituloColor.name()));
    columna->addWidget(titulo_);
    // Without content the box holds its title alone; otherwise it becomes the content's parent and
    // so its owner.
    if (contenido) {
        contenido->setParent(this);
        columna->addWidget(contenido);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void GrupoFiltro::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radio = 8;
    QPainterPath forma;  // square on the left, rounded on the right
    forma.moveTo(r.topLeft());
    forma.lineTo(r.right() - radio, r.top());
    // arcTo takes the square around the whole circle, and its angles run counter-clockwise from
    // three o'clock. In a box 200 wide the square spans 184 to 200, and the arc goes from its top
    // at 192 to its right side.
    forma.arcTo(QRectF(r.right() - 2 * radio, r.top(), 2 * radio, 2 * radio), 90, -90);
    forma.lineTo(r.right(), r.bottom() - radio);
    forma.arcTo(QRectF(r.right() - 2 * radio, r.bottom() - 2 * radio, 2 * radio, 2 * radio), 0,
                -90);
    forma.lineTo(r.bottomLeft());
    forma.closeSubpath();
    // The constructor uses the same 0.05 to find a title shade that reads on this tint, so both
    // values have to change together.
    p.fillPath(forma, conOpacidad(color_, 0.05));
    // Painted after the tint, so the bar shows the group's colour at full strength.
    p.fillRect(QRectF(r.left(), r.top(), 3, r.height()), color_);
}

}  // namespace qx
