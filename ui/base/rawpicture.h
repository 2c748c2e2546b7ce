// The pictures drawn at build time, stored as raw pixels so that showing one decodes nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QImage>
#include <QList>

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

// A picture that is a few tiles of one size repeated (the board) is stored as those tiles and a
// map: the 16-byte header (the magic, then the tile's side in pixels and the columns and rows of
// tiles, as above), then one byte a place, row by row, naming the tile there (padded with zeros to
// a multiple of 4 bytes), then the distinct tiles side by side as a stored raw picture. Only the
// tiles are ever held: each is painted at its places.
inline constexpr char kTiledPictureMagic[4] = {'K', 'T', 'I', 'L'};

struct TiledPicture {
    int side = 0;  // of a tile, in pixels
    int columns = 0;
    int rows = 0;
    const uchar* places = nullptr;  // columns x rows tile numbers
    QImage tiles;                   // side by side; null when the bytes were not a tiled picture

    bool isNull() const { return tiles.isNull(); }
    int tileAt(int column, int row) const { return places[row * columns + column]; }
};

inline qsizetype tiledPictureMapBytes(int columns, int rows) {
    return (qsizetype(columns) * rows + 3) / 4 * 4;
}

// The picture as its distinct tiles of side x side pixels; empty when the picture is not a whole
// number of tiles across and down, or has more than 256 distinct ones.
inline QByteArray tiledPictureBytes(const QImage& picture, int side) {
    if (side < 1 || picture.width() % side != 0 || picture.height() % side != 0)
        return {};
    const int columns = picture.width() / side, rows = picture.height() / side;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QList<QImage> distinct;
    QByteArray places(tiledPictureMapBytes(columns, rows), '\0');
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QImage tile = argb.copy(column * side, row * side, side, side);
            qsizetype found = distinct.indexOf(tile);
            if (found < 0) {
                found = distinct.size();
                distinct.append(tile);
            }
            if (found > 255)
                return {};
            places[row * columns + column] = char(found);
        }
    }
    QImage strip(side * int(distinct.size()), side, QImage::Format_ARGB32_Premultiplied);
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        for (int y = 0; y < side; ++y)
            std::memcpy(strip.scanLine(y) + i * side * 4, distinct[i].constScanLine(y), side * 4);
    }
    const std::uint32_t header[3] = {std::uint32_t(side), std::uint32_t(columns),
                                     std::uint32_t(rows)};
    QByteArray bytes(kTiledPictureMagic, 4);
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append(places);
    bytes.append(rawPictureBytes(strip));
    return bytes;
}

// The tiles and their map over the stored bytes, which must outlive them; a null picture when the
// bytes are not a whole tiled picture, or a place names a tile that is not there.
inline TiledPicture tiledPicture(const char* data, qsizetype size) {
    std::uint32_t header[3];
    if (size < kRawPictureHeader || std::memcmp(data, kTiledPictureMagic, 4) != 0)
        return {};
    std::memcpy(header, data + 4, sizeof header);
    if (header[0] == 0 || header[1] == 0 || header[2] == 0 || header[0] > 8192 ||
        header[1] > 8192 || header[2] > 8192)
        return {};
    const int columns = int(header[1]), rows = int(header[2]);
    const qsizetype mapBytes = tiledPictureMapBytes(columns, rows);
    if (size < kRawPictureHeader + mapBytes)
        return {};
    TiledPicture picture;
    picture.side = int(header[0]);
    picture.columns = columns;
    picture.rows = rows;
    picture.places = reinterpret_cast<const uchar*>(data + kRawPictureHeader);
    const QImage tiles =
        rawPictureImage(data + kRawPictureHeader + mapBytes, size - kRawPictureHeader - mapBytes);
    if (tiles.isNull() || tiles.height() != picture.side || tiles.width() % picture.side != 0)
        return {};
    const int count = tiles.width() / picture.side;
    for (qsizetype i = 0; i < qsizetype(columns) * rows; ++i) {
        if (picture.places[i] >= count)
            return {};
    }
    picture.tiles = tiles;
    return picture;
}

}  // namespace kerbona::ui
