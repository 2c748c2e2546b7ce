// The pictures drawn at build time, stored as raw pixels so that showing one decodes nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QImage>

namespace kerbona::ui {

// A 16-byte header (the magic, then the width, height and QImage format as 32-bit numbers in the
// machine's order: the file is made and read on the same machine), then the rows, 4 bytes a
// pixel, with no padding.
inline constexpr char kRawPictureMagic[4] = {'K', 'P', 'I', 'X'};
inline constexpr int kRawPictureHeader = 16;

// The image as it is stored: opaque pictures as RGB32, the others premultiplied ARGB32.
inline QByteArray rawPictureBytes(const QImage& picture) {
    bool opaque = true;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < argb.height() && opaque; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width() && opaque; ++x)
            opaque = qAlpha(row[x]) == 255;
    }
    const QImage stored = opaque ? argb.convertToFormat(QImage::Format_RGB32) : argb;
    const std::uint32_t header[3] = {std::uint32_t(stored.width()), std::uint32_t(stored.height()),
                                     std::uint32_t(stored.format())};
    QByteArray bytes(kRawPictureMagic, 4);
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    for (int y = 0; y < stored.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(stored.constScanLine(y)), stored.width() * 4);
    return bytes;
}

// The image over the stored bytes, which must outlive it (a resource stored uncompressed does);
// a null image when the bytes are not a whole stored picture.
inline QImage rawPictureImage(const char* data, qsizetype size) {
    std::uint32_t header[3];
    if (size < kRawPictureHeader || std::memcmp(data, kRawPictureMagic, 4) != 0)
        return {};
    std::memcpy(header, data + 4, sizeof header);
    const auto format = QImage::Format(header[2]);
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        header[0] == 0 || header[1] == 0 || header[0] > 8192 || header[1] > 8192 ||
        size != kRawPictureHeader + qsizetype(header[0]) * header[1] * 4)
        return {};
    // Read-only over the bytes: Qt copies before it would write into them.
    return QImage(reinterpret_cast<const uchar*>(data + kRawPictureHeader), int(header[0]),
                  int(header[1]), qsizetype(header[0]) * 4, format);
}

}  // namespace kerbona::ui
