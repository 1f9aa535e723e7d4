// The cards of the workshop panels and of the full lists, one kind of record each.

#include "core/util/fechas.h"
#include "features/comun/texto_legible.h"
#include "features/taller/rasgos_taller.h"
#include "shared/widgets/etiqueta_recortada.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qx::taller {

namespace {

// A label that never widens its card: the Ignored policy leaves the text's length out of the width
// the layout works with, and the tooltip holds the whole text when it does not fit. With `ajustar`
// it wraps instead of staying on one line.
QLabel *etiquetaTarjeta(const QString &texto, const QString &estilo, QWidget *padre,
                        bool ajustar = false) {
    auto *l = new QLabel(padre);
    l->setStyleSheet(estilo);
    l->setWordWrap(ajustar);
    // Names and descriptions are typed by people; as plain text, a "<b>" in them is shown as
    // written instead of being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(40);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setText(texto);
    l->setToolTip(texto);
    // Room for two lines and a small margin: with a line spacing of 17 the limit is 17 * 2 + 4 =
    // 38 pixels. Longer text is cut there.
    if (ajustar) l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 4);
    return l;
}

// One line cut with an ellipsis to the width it gets, styled by `estilo`.
QLabel *lineaCortadaTaller(const QString &texto, const QString &estilo, QWidget *padre) {
    auto *l = new EtiquetaRecortada(texto, padre);
    l->setStyleSheet(estilo);
    l->setMinimumWidth(30);
    return l;
}

// Returns the card and, through `fila`, the row where the caller puts its content. The row is the
// card's layout and belongs to it.
TallerCard *marcoTarjeta(QWidget *padre, QHBoxLayout *&fila) {
    auto *t = new TallerCard(padre);
    t->setObjectName(QStringLiteral("tarjetaTaller"));
    fila = new QHBoxLayout(t);
    fila->setContentsMargins(12, 10, 12, 10);
    fila->setSpacing(12);
    return t;
}

QString fechaCortaTarjeta(const QDateTime &f) { return formatearFecha(f, FormaFecha::DiaCorto); }
QString fechaLargaTarjeta(const QDateTime &f) { return formatearFecha(f); }

// These rules end in a semicolon because callers append others to them, such as the one from
// estiloTenueTaller().
const QString kNegritaTarjeta = QStringLiteral("font-size: 14px; font-weight: 700;");
const QString kNormalTarjeta = QStringLiteral("font-size: 13px;");

// The width of the panel cards' number column: at least 128, and room for the widest state
// badge, so every badge is whole and the columns of all cards line up.
int anchoColumnaNumero() {
    // Measured once, at the first card, and kept for the rest of the run, so cards made at
    // different times get the same column.
    static const int ancho = [] {
        QLabel *muestra = insigniaEstado(QString(), Qt::black, nullptr);
        // The sample is never shown, and Qt applies the style when a widget is polished, which
        // normally happens on showing. Without this call the measure could miss the badge's font
        // and padding.
        muestra->ensurePolished();
        int a = 128;
        auto medir = [&](const InfoEstadoTaller &info) {
            muestra->setText(QString::fromUtf8(info.label));
            // Keeps the widest so far: badges of 96 and 140 give 140, while badges that all stay
            // under 128 leave the column at 128.
            a = std::max(a, muestra->sizeHint().width());
        };
        // Both kinds of state are measured for either card, so the columns of the two panels have
        // the same width.
        for (EstadoReparacion e : estadosReparacion()) medir(infoEstado(e));
        for (EstadoPedidoCita e : estadosPedidoCita()) medir(infoEstado(e));
        // The sample has no parent to delete it.
        delete muestra;
        return a;
    }();
    return ancho;
}

// Number over badge, the fixed column of the panel cards.
QWidget *columnaNumeroTarjeta(const std::optional<std::string> &numero,
                              const InfoEstadoTaller &info, QWidget *padre) {
    auto *w = new QWidget(padre);
    w->setFixedWidth(anchoColumnaNumero());
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    const QColor c = QColor::fromRgba(info.color);
    // A record without a number gets a dash, which keeps the badge at the same height as on the
    // other cards.
    auto *n = new QLabel(numero ? QString::fromStdString(*numero) : QStringLiteral("—"), w);
    n->setObjectName(QStringLiteral("numeroTaller"));
    n->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; color: %1;")
                         .arg(textoSobreSuperficie(c).name()));
    v->addWidget(n);
    // Aligned left, the badge keeps its own width instead of being stretched to that of the
    // column.
    v->addWidget(insigniaEstado(QString::fromUtf8(info.label), c, w), 0, Qt::AlignLeft);
    return w;
}

QVBoxLayout *columnaTextosTarjeta(QHBoxLayout *fila) {
    auto *v = new QVBoxLayout;
    v->setSpacing(2);
    // The only stretch in the row: the texts take the width that the tile, the number and the date
    // leave.
    fila->addLayout(v, 1);
    return v;
}

void chevronTarjeta(QHBoxLayout *fila, QWidget *padre) {
    fila->addWidget(vistaIcono(
        Icono::Chevron, conOpacidad(QXTheme::actual().colores().onSurface, 0.35), 18, padre));
}

// A card of the home panel: the tile with `icono` in the state's colour, the number and
// state, the client over `segunda` and the entry date at the right.
template <class Registro>
TallerCard *tarjetaPanelTaller(const Registro &r, const std::optional<std::string> &numero,
                               Icono icono, const QString &segunda, QWidget *padre) {
    // Works for both records because each has `estado`, `clienteNombre` and `fechaEntrada`. The
    // number, the icon and the second line come from different fields in each, so the caller
    // passes them.
    QHBoxLayout *fila = nullptr;
    TallerCard *t = marcoTarjeta(padre, fila);
    const InfoEstadoTaller &info = infoEstado(r.estado);
    fila->addWidget(azulejoTaller(icono, QColor::fromRgba(info.color), 42, t));
    fila->addWidget(columnaNumeroTarjeta(numero, info, t));
    QVBoxLayout *v = columnaTextosTarjeta(fila);
    v->addWidget(lineaCortadaTaller(QString::fromStdString(r.clienteNombre), kNegritaTarjeta, t));
    v->addWidget(lineaCortadaTaller(segunda, kNormalTarjeta + estiloTenueTaller(0.6), t));
    fila->addWidget(etiquetaTarjeta(fechaCortaTarjeta(r.fechaEntrada), estiloTenueTaller(0.5), t));
    // The date was the last widget added, so it is the last item in the row. etiquetaTarjeta()
    // gave it a policy that ignores its text's width; Fixed gives it the room its text asks for.
    // Anything added to the row between these two steps would receive the policy instead.
    fila->itemAt(fila->count() - 1)
        ->widget()
        ->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return t;
}

}  // namespace

// The second line joins brand and model with a dot, leaving out whichever is absent or empty: one
// alone stands without the dot, and with neither the device's label takes the line.
TallerCard *RasgosTaller<Reparacion>::tarjetaPanel(const Reparacion &r, QWidget *padre) {
    QStringList partes;
    for (const auto &p : {r.marca, r.modelo})
        if (p && !p->empty()) partes << QString::fromStdString(*p);
    const QString segunda =
        partes.isEmpty() ? QString::fromStdString(r.dispositivoLabel()) : partes.join(" · ");
    return tarjetaPanelTaller(r, r.numeroReparacion, iconoDispositivo(r.dispositivoTipo), segunda,
                              padre);
}

TallerCard *RasgosTaller<PedidoCita>::tarjetaPanel(const PedidoCita &p, QWidget *padre) {
    // An appointment's day and time take the second line; the description is used only when there
    // is no appointment.
    const QString segunda =
        p.fechaCita
            ? QStringLiteral("📅 ") + formatearCamposFecha(*p.fechaCita, FormaFecha::DiaCortoHora)
            : QString::fromStdString(p.descripcion);
    return tarjetaPanelTaller(p, p.numeroPedido, iconoEstadoPedido(p.estado), segunda, padre);
}

// The full list's card leads with the device and then the client. Unlike the panel card it shows
// no repair number, and it adds the description and the long date.
TallerCard *RasgosTaller<Reparacion>::tarjetaLista(const Reparacion &r, QWidget *padre) {
    QHBoxLayout *fila = nullptr;
    TallerCard *t = marcoTarjeta(padre, fila);
    const InfoEstadoTaller &info = infoEstado(r.estado);
    const QColor c = QColor::fromRgba(info.color);
    // Aligned to the top, so the tile stays beside the first line when the description makes the
    // card taller.
    fila->addWidget(azulejoTaller(iconoDispositivo(r.dispositivoTipo), c, 46, t), 0, Qt::AlignTop);
    QVBoxLayout *v = columnaTextosTarjeta(fila);
    v->addWidget(
        lineaCortadaTaller(QString::fromStdString(r.dispositivoLabel()), kNegritaTarjeta, t));
    v->addWidget(lineaCortadaTaller(QString::fromStdString(r.clienteNombre), kNormalTarjeta, t));
    if (r.descripcion && !r.descripcion->empty())
        v->addWidget(etiquetaTarjeta(QString::fromStdString(*r.descripcion),
                                     kNormalTarjeta + estiloTenueTaller(0.6), t, true));
    auto *pie = new QHBoxLayout;
    pie->addWidget(insigniaEstado(QString::fromUtf8(info.label), c, t));
    // The stretch sends the badge to the left and the date to the right edge of the text column.
    pie->addStretch();
    auto *fecha = new QLabel(fechaLargaTarjeta(r.fechaEntrada), t);
    fecha->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenueTaller(0.5));
    pie->addWidget(fecha);
    v->addLayout(pie);
    chevronTarjeta(fila, t);
    return t;
}

TallerCard *RasgosTaller<PedidoCita>::tarjetaLista(const PedidoCita &p, QWidget *padre) {
    QHBoxLayout *fila = nullptr;
    TallerCard *t = marcoTarjeta(padre, fila);
    const InfoEstadoTaller &info = infoEstado(p.estado);
    const QColor c = QColor::fromRgba(info.color);
    fila->addWidget(azulejoTaller(iconoEstadoPedido(p.estado), c, 46, t), 0, Qt::AlignTop);
    QVBoxLayout *v = columnaTextosTarjeta(fila);
    auto *primera = new QHBoxLayout;
    primera->setSpacing(8);
    // Here a missing number leaves no dash: the label is not created and the client's name starts
    // the line.
    if (p.numeroPedido) {
        auto *n = new QLabel(QString::fromStdString(*p.numeroPedido), t);
        n->setObjectName(QStringLiteral("numeroTaller"));
        n->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; color: %1;")
                             .arg(textoSobreSuperficie(c).name()));
        primera->addWidget(n);
    }
    // The name takes the rest of the line and is cut with an ellipsis, so a long one does not push
    // the number out.
    primera->addWidget(lineaCortadaTaller(QString::fromStdString(p.clienteNombre),
                                          QStringLiteral("font-size: 14px; font-weight: 600;"), t),
                       1);
    v->addLayout(primera);
    v->addWidget(etiquetaTarjeta(QString::fromStdString(p.descripcion),
                                 kNormalTarjeta + estiloTenueTaller(0.6), t, true));
    if (p.referencia && !p.referencia->empty())
        v->addWidget(
            lineaCortadaTaller(QStringLiteral("Ref: ") + QString::fromStdString(*p.referencia),
                               QStringLiteral("font-size: 12px; ") + estiloTenueTaller(0.6), t));
    auto *pie = new QHBoxLayout;
    pie->setSpacing(8);
    pie->addWidget(insigniaEstado(QString::fromUtf8(info.label), c, t));
    if (p.fechaCita) {
        // The appointment uses the same badge as the state, in the orders' colour.
        auto *cita = insigniaEstado(QStringLiteral("📅 ") + formatearFechaHora(*p.fechaCita),
                                    kColorPedidos, t);
        // Replaces the name insigniaEstado() gives, so that the state's badge and the
        // appointment's can be told apart in the same card.
        cita->setObjectName(QStringLiteral("citaPedido"));
        pie->addWidget(cita);
    }
    pie->addStretch();
    auto *fecha = new QLabel(fechaLargaTarjeta(p.fechaEntrada), t);
    fecha->setStyleSheet(QStringLiteral("font-size: 12px; ") + estiloTenueTaller(0.5));
    pie->addWidget(fecha);
    v->addLayout(pie);
    chevronTarjeta(fila, t);
    return t;
}

}  // namespace qx::taller
