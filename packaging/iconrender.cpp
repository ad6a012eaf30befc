// Paints the project's icon SVG into a square PNG of a given size, so that the
// hicolor PNG sizes come from the very same drawing as the scalable icon
// without needing an SVG library. It knows just the subset the icon uses:
// <svg> with a viewBox, <g> carrying a fill, and filled <rect>s with rx/ry.
// Anything else that draws makes it fail, so the PNGs cannot silently drift
// from the SVG.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QStack>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

bool toNumber(QStringView text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "vkf-iconrender: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return fail(QStringLiteral("usage: vkf-iconrender ICON.svg SIZE OUT.png"));
    const QString svgPath = QString::fromLocal8Bit(argv[1]);
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
    if (!sizeOk || size < 1 || size > 4096)
        return fail(QStringLiteral("bad size %1").arg(QString::fromLocal8Bit(argv[2])));
    const QString outPath = QString::fromLocal8Bit(argv[3]);

    QFile file(svgPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(svgPath));

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Fill inherited from the enclosing groups; an empty string means none.
    QStack<QString> fills;
    fills.push(QStringLiteral("#000000"));
    bool sawViewBox = false;

    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.name() == u"g" || xml.name() == u"svg")
                fills.pop();
            continue;
        }
        if (!xml.isStartElement())
            continue;

        const QXmlStreamAttributes attributes = xml.attributes();
        const QString fill = attributes.hasAttribute(QLatin1String("fill"))
            ? attributes.value(QLatin1String("fill")).toString() : fills.top();
        if (xml.name() == u"svg") {
            const QList<QStringView> box =
                attributes.value(QLatin1String("viewBox")).split(u' ', Qt::SkipEmptyParts);
            double x, y, w, h;
            if (box.size() != 4 || !toNumber(box[0], x) || !toNumber(box[1], y)
                || !toNumber(box[2], w) || !toNumber(box[3], h) || w <= 0 || h <= 0)
                return fail(QStringLiteral("the <svg> element needs a viewBox"));
            painter.scale(size / w, size / h);
            painter.translate(-x, -y);
            sawViewBox = true;
            fills.push(fill);
        } else if (xml.name() == u"g") {
            fills.push(fill);
        } else if (xml.name() == u"rect") {
            if (!sawViewBox)
                return fail(QStringLiteral("<rect> outside <svg>"));
            double x = 0, y = 0, w = 0, h = 0, rx = 0, ry = 0;
            const auto number = [&](QLatin1String name, double &value) {
                return !attributes.hasAttribute(name) || toNumber(attributes.value(name), value);
            };
            if (!number(QLatin1String("x"), x) || !number(QLatin1String("y"), y) || !number(QLatin1String("width"), w)
                || !number(QLatin1String("height"), h) || !number(QLatin1String("rx"), rx) || !number(QLatin1String("ry"), ry))
                return fail(QStringLiteral("bad number in <rect> at line %1").arg(xml.lineNumber()));
            // SVG: a missing rx or ry takes the other's value.
            if (!attributes.hasAttribute(QLatin1String("rx")))
                rx = ry;
            if (!attributes.hasAttribute(QLatin1String("ry")))
                ry = rx;
            if (fill == u"none")
                continue;
            const QColor color = QColor::fromString(fill);
            if (!color.isValid())
                return fail(QStringLiteral("unknown fill \"%1\" at line %2").arg(fill).arg(xml.lineNumber()));
            painter.setBrush(color);
            painter.drawRoundedRect(QRectF(x, y, w, h), rx, ry);
        } else if (xml.name() != u"title" && xml.name() != u"desc") {
            return fail(QStringLiteral("unsupported element <%1> at line %2")
                            .arg(xml.name().toString()).arg(xml.lineNumber()));
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1: %2 at line %3").arg(svgPath, xml.errorString()).arg(xml.lineNumber()));
    if (!sawViewBox)
        return fail(QStringLiteral("no <svg> element in %1").arg(svgPath));
    painter.end();

    if (!image.save(outPath, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}
