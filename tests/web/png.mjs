// Reads PNG pictures: the replay tool's indexed shots and the browser's
// screenshots (8-bit RGB or RGBA): width, height and each pixel's colour as
// 0xRRGGBB.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

export const readIndexedPng = (path) => readPng(readFileSync(path), path);

export function readPng(data, what = 'PNG') {
  let pos = 8, width = 0, height = 0, depth = 0, type = 0, palette = [];
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos);
    const kind = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; type = body[9];
      if (body[12] !== 0) throw new Error(`${what}: interlaced`);
    } else if (kind === 'PLTE') {
      for (let i = 0; i < length; i += 3) palette.push((body[i] << 16) | (body[i + 1] << 8) | body[i + 2]);
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const channels = { 2: 3, 3: 1, 6: 4 }[type];
  if (!channels || (type !== 3 && depth !== 8)) throw new Error(`${what}: neither indexed nor 8-bit RGB(A)`);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = Math.ceil((width * depth * channels) / 8), bpp = Math.max(1, (depth * channels) / 8);
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? line[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 0xFF;
    }
    rows.push(line);
    previous = line;
  }
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (type === 3) {
        const perByte = 8 / depth, mask = (1 << depth) - 1;
        const byte = rows[y][Math.floor(x / perByte)];
        pixels[y * width + x] = palette[(byte >> (8 - depth * (1 + (x % perByte)))) & mask];
      } else {
        const at = x * channels;
        pixels[y * width + x] = (rows[y][at] << 16) | (rows[y][at + 1] << 8) | rows[y][at + 2];
      }
    }
  }
  return { width, height, pixels };
}
