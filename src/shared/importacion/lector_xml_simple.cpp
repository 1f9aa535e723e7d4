#include "shared/importacion/lector_xml_simple.h"

#include <cstring>

namespace qx {

namespace {

bool blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool inicioDeNombre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool deNombre(char c) {
    return inicioDeNombre(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The character a reference names ("amp", "#233", "#xE9"); 0 when it is none this reader
// takes (a control character among them).
char32_t referencia(QByteArrayView r) {
    if (r == "amp") return '&';
    if (r == "lt") return '<';
    if (r == "gt") return '>';
    if (r == "quot") return '"';
    if (r == "apos") return '\'';
    if (r.size() < 2 || r[0] != '#') return 0;
    const bool hex = r[1] == 'x';
    const QByteArrayView cifras = r.sliced(hex ? 2 : 1);
    if (cifras.isEmpty() || cifras.size() > 7) return 0;
    char32_t v = 0;
    for (const char c : cifras) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0) return 0;
        v = v * (hex ? 16 : 10) + char32_t(d);
    }
    const bool valido = (v >= 0x20 && v < 0x7f) || (v >= 0xa0 && v < 0xd800) ||
                        (v >= 0xe000 && v < 0xfffe) || (v >= 0x10000 && v <= 0x10ffff);
    return valido ? v : 0;
}

// One UTF-8 sequence of [s, fin) as a character, `s` moved past it; 0 when it is not a
// well-formed one or its character is not one this reader takes.
char32_t utf8(const char *&s, const char *fin) {
    const auto c = static_cast<unsigned char>(*s);
    int n = 0;
    char32_t v = 0;
    if (c >= 0xc2 && c <= 0xdf)
        n = 1, v = c & 0x1f;
    else if (c >= 0xe0 && c <= 0xef)
        n = 2, v = c & 0x0f;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 3, v = c & 0x07;
    else
        return 0;
    if (fin - s <= n) return 0;
    for (int i = 1; i <= n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xc0) != 0x80) return 0;
        v = (v << 6) | (b & 0x3f);
    }
    const char32_t minimo = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (v < minimo || v < 0xa0 || (v >= 0xd800 && v < 0xe000) || v == 0xfffe || v == 0xffff ||
        v > 0x10ffff)
        return 0;
    s += n + 1;
    return v;
}

void poner(char16_t *d, qsizetype &k, char32_t v) {
    if (v < 0x10000) {
        d[k++] = char16_t(v);
    } else {
        d[k++] = char16_t(0xd800 + ((v - 0x10000) >> 10));
        d[k++] = char16_t(0xdc00 + ((v - 0x10000) & 0x3ff));
    }
}

}  // namespace

LectorXmlSimple::LectorXmlSimple(const QByteArray &xml)
    : inicio_(xml.constData()), p_(inicio_), fin_p_(inicio_ + xml.size()) {}

void LectorXmlSimple::raiseError() { fallo(); }

LectorXmlSimple::TokenType LectorXmlSimple::fallo() {
    error_ = true;
    fin_ = true;
    return token_ = QXmlStreamReader::Invalid;
}

LectorXmlSimple::TokenType LectorXmlSimple::readNext() {
    if (fin_) return token_;
    if (!empezado_) return inicio();
    if (cierrePendiente_) {  // <x/>: its end right after its start
        cierrePendiente_ = false;
        const int nivel = int(abiertos_.size());
        abiertos_.pop_back();
        while (!prefijos_.empty() && prefijos_.back().nivel == nivel) prefijos_.pop_back();
        return token_ = QXmlStreamReader::EndElement;
    }
    for (;;) {
        if (p_ == fin_p_) {
            if (!abiertos_.empty() || !raizVista_) return fallo();
            fin_ = true;
            return token_ = QXmlStreamReader::EndDocument;
        }
        if (*p_ == '<') return p_ + 1 < fin_p_ && p_[1] == '/' ? cierre() : etiqueta();
        if (!abiertos_.empty()) return caracteres();
        if (*p_ != ' ' && *p_ != '\t' && *p_ != '\n') return fallo();
        ++p_;  // blanks around the root element
    }
}

// The byte order mark and the XML declaration, when there are.
LectorXmlSimple::TokenType LectorXmlSimple::inicio() {
    empezado_ = true;
    if (fin_p_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    const QByteArrayView resto(p_, fin_p_ - p_);
    if (resto.startsWith("<?xml") && resto.size() > 5 && blanco(resto[5])) {
        p_ += 5;
        const char *const nombres[] = {"version", "encoding", "standalone"};
        int siguiente = 0;
        bool conVersion = false;
        for (;;) {
            const char *antes = p_;
            saltarBlancos();
            if (fin_p_ - p_ >= 2 && p_[0] == '?' && p_[1] == '>') break;
            if (p_ == antes || p_ == fin_p_) return fallo();
            const char *n = p_;
            while (p_ < fin_p_ && *p_ >= 'a' && *p_ <= 'z') ++p_;
            const QByteArrayView nombre(n, p_ - n);
            saltarBlancos();
            if (p_ == fin_p_ || *p_ != '=') return fallo();
            ++p_;
            saltarBlancos();
            if (p_ == fin_p_ || (*p_ != '"' && *p_ != '\'')) return fallo();
            const char *cierre =
                static_cast<const char *>(std::memchr(p_ + 1, *p_, fin_p_ - p_ - 1));
            if (!cierre) return fallo();
            const QByteArrayView valor(p_ + 1, cierre - p_ - 1);
            p_ = cierre + 1;
            // version first, then encoding and standalone when they are there
            while (siguiente < 3 && nombre != nombres[siguiente]) ++siguiente;
            if (siguiente == 3 || (siguiente > 0 && !conVersion)) return fallo();
            const bool bueno =
                (siguiente == 0 && valor == "1.0") ||
                (siguiente == 1 && valor.compare("utf-8", Qt::CaseInsensitive) == 0) ||
                (siguiente == 2 && (valor == "yes" || valor == "no"));
            if (!bueno) return fallo();
            conVersion = true;
            ++siguiente;
        }
        if (!conVersion) return fallo();
        p_ += 2;
    } else if (resto.startsWith("<?")) {
        return fallo();
    }
    return token_ = QXmlStreamReader::StartDocument;
}

void LectorXmlSimple::saltarBlancos() {
    while (p_ < fin_p_ && blanco(*p_)) ++p_;
}

void LectorXmlSimple::ponerNombre(QByteArrayView local) {
    nombre_.resize(local.size());
    char16_t *d = reinterpret_cast<char16_t *>(nombre_.data());
    for (const char c : local) *d++ = char16_t(c);
}

bool LectorXmlSimple::leerNombre(QByteArrayView &cualificado, QByteArrayView &prefijo,
                                 QByteArrayView &local) {
    const char *n = p_;
    const char *dos = nullptr;
    while (p_ < fin_p_ && (deNombre(*p_) || *p_ == ':')) {
        if (*p_ == ':') {
            if (dos) return false;
            dos = p_;
        }
        ++p_;
    }
    cualificado = QByteArrayView(n, p_ - n);
    prefijo = dos ? QByteArrayView(n, dos - n) : QByteArrayView();
    local = dos ? QByteArrayView(dos + 1, p_ - dos - 1) : cualificado;
    if (local.isEmpty() || !inicioDeNombre(local[0])) return false;
    return !dos || (!prefijo.isEmpty() && inicioDeNombre(prefijo[0]));
}

bool LectorXmlSimple::leerAtributo() {
    QByteArrayView q, pre, loc;
    if (!leerNombre(q, pre, loc)) return false;
    saltarBlancos();
    if (p_ == fin_p_ || *p_ != '=') return false;
    ++p_;
    saltarBlancos();
    if (p_ == fin_p_ || (*p_ != '"' && *p_ != '\'')) return false;
    const char *cierre = static_cast<const char *>(std::memchr(p_ + 1, *p_, fin_p_ - p_ - 1));
    if (!cierre) return false;
    if (numAtributos_ == int(atributos_.size())) atributos_.emplace_back();
    Atributo &a = atributos_[size_t(numAtributos_++)];
    ++p_;  // past the opening quote
    if (!leerTexto(cierre, a.valor, true)) return false;
    p_ = cierre + 1;
    a.nombre.resize(loc.size());
    char16_t *d = reinterpret_cast<char16_t *>(a.nombre.data());
    for (const char c : loc) *d++ = char16_t(c);
    a.prefijo = pre;
    a.cualificado = q;
    return true;
}

bool LectorXmlSimple::declarado(QByteArrayView prefijo) const {
    for (auto it = prefijos_.rbegin(); it != prefijos_.rend(); ++it)
        if (it->nombre == prefijo) return true;
    return false;
}

// A start tag; its attributes, the namespace prefixes it declares and uses.
LectorXmlSimple::TokenType LectorXmlSimple::etiqueta() {
    ++p_;
    if (abiertos_.empty() && raizVista_) return fallo();  // a second root element
    QByteArrayView q, pre, loc;
    if (!leerNombre(q, pre, loc)) return fallo();
    numAtributos_ = 0;
    for (;;) {
        const char *antes = p_;
        saltarBlancos();
        if (p_ == fin_p_) return fallo();
        if (*p_ == '>') {
            ++p_;
            break;
        }
        if (*p_ == '/') {
            if (p_ + 1 == fin_p_ || p_[1] != '>') return fallo();
            p_ += 2;
            cierrePendiente_ = true;
            break;
        }
        if (p_ == antes || !leerAtributo()) return fallo();
    }
    const int nivel = int(abiertos_.size()) + 1;
    int visibles = 0;
    for (int i = 0; i < numAtributos_; ++i) {
        Atributo &a = atributos_[size_t(i)];
        for (int j = 0; j < i; ++j)
            if (atributos_[size_t(j)].cualificado == a.cualificado) return fallo();
        if (a.cualificado == "xmlns") continue;
        if (a.prefijo == "xmlns") {
            if (a.valor.isEmpty() || a.nombre.startsWith(QLatin1String("xml"))) return fallo();
            prefijos_.push_back({a.cualificado.sliced(6), nivel});
            continue;
        }
        if (i != visibles) std::swap(atributos_[size_t(visibles)], a);
        ++visibles;
    }
    numAtributos_ = visibles;
    for (int i = 0; i < visibles; ++i) {
        const Atributo &a = atributos_[size_t(i)];
        if (!a.prefijo.isEmpty() && a.prefijo != "xml" && !declarado(a.prefijo)) return fallo();
        for (int j = 0; j < i; ++j)
            if (atributos_[size_t(j)].nombre == a.nombre) return fallo();
    }
    if (!pre.isEmpty() && !declarado(pre)) return fallo();
    abiertos_.push_back(q);
    raizVista_ = true;
    ponerNombre(loc);
    return token_ = QXmlStreamReader::StartElement;
}

LectorXmlSimple::TokenType LectorXmlSimple::cierre() {
    p_ += 2;
    QByteArrayView q, pre, loc;
    if (!leerNombre(q, pre, loc)) return fallo();
    saltarBlancos();
    if (p_ == fin_p_ || *p_ != '>') return fallo();
    ++p_;
    if (abiertos_.empty() || abiertos_.back() != q) return fallo();
    const int nivel = int(abiertos_.size());
    abiertos_.pop_back();
    while (!prefijos_.empty() && prefijos_.back().nivel == nivel) prefijos_.pop_back();
    ponerNombre(loc);
    return token_ = QXmlStreamReader::EndElement;
}

LectorXmlSimple::TokenType LectorXmlSimple::caracteres() {
    const void *menor = std::memchr(p_, '<', size_t(fin_p_ - p_));
    if (!menor) return fallo();  // the document ends inside an element
    const char *hasta = static_cast<const char *>(menor);
    if (!leerTexto(hasta, texto_, false)) return fallo();
    p_ = hasta;
    return token_ = QXmlStreamReader::Characters;
}

// The text of [p_, hasta) into `destino`, its references replaced; false for anything
// this reader does not take (it leaves p_ anywhere then).
bool LectorXmlSimple::leerTexto(const char *hasta, QString &destino, bool enAtributo) {
    // Never more UTF-16 units than bytes; the memory of the last text is reused unless
    // the caller kept that text.
    if (destino.isDetached())
        destino.resize(hasta - p_);
    else
        destino = QString(hasta - p_, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(destino.data());
    qsizetype k = 0;
    for (const char *s = p_; s < hasta;) {
        const char c = *s;
        if (c == '&') {
            const char *fin = s + 1;
            while (fin < hasta && fin - s <= 10 && *fin != ';') ++fin;
            if (fin == hasta || *fin != ';') return false;
            const char32_t v = referencia(QByteArrayView(s + 1, fin - s - 1));
            if (!v) return false;
            poner(d, k, v);
            s = fin + 1;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            const char32_t v = utf8(s, hasta);
            if (!v) return false;
            poner(d, k, v);
        } else if ((c >= 0x20 && c < 0x7f && c != '<') ||
                   (!enAtributo && (c == '\n' || c == '\t'))) {
            // "]]>" is not allowed in text
            if (c == '>' && !enAtributo && s - p_ >= 2 && s[-1] == ']' && s[-2] == ']')
                return false;
            d[k++] = char16_t(c);
            ++s;
        } else {
            return false;  // '<', a carriage return, a control character
        }
    }
    destino.resize(k);
    return true;
}

QString LectorXmlSimple::readElementText() {
    QString r;
    int nivel = 1;
    while (!atEnd()) {
        const TokenType t = readNext();
        if (t == QXmlStreamReader::Characters)
            r += texto_;
        else if (t == QXmlStreamReader::StartElement)
            ++nivel;
        else if (t == QXmlStreamReader::EndElement && --nivel == 0)
            break;
    }
    return r;
}

QStringView LectorXmlSimple::valorAtributo(QStringView nombre) const {
    for (int i = 0; i < numAtributos_; ++i)
        if (atributos_[size_t(i)].nombre == nombre) return atributos_[size_t(i)].valor;
    return {};
}

}  // namespace qx
