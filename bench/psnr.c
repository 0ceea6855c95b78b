/* PSNR in dB of two binary PGM or PPM files of the same size (8-bit samples).
   Built and run by scripts/bench-pictures: cc -O2 bench/psnr.c -lm */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* The next number of the header, past blanks and # comments; -1 when there is none. */
static int header_number(FILE* f) {
  int c = fgetc(f);
  while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
    if (c == '#')
      while (c != '\n' && c != EOF) c = fgetc(f);
    c = fgetc(f);
  }
  if (c < '0' || c > '9') return -1;
  int value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    c = fgetc(f);
  }
  return value; /* the single whitespace byte after the number is consumed */
}

static FILE* open_pnm(const char* path, int* samples, long* count) {
  FILE* f = fopen(path, "rb");
  char magic[2] = {0};
  int w = -1, h = -1, max = -1;
  if (f && fread(magic, 1, 2, f) == 2) {
    w = header_number(f);
    h = header_number(f);
    max = header_number(f);
  }
  if (!f || magic[0] != 'P' || w < 1 || h < 1 || max != 255 ||
      (magic[1] != '5' && magic[1] != '6')) {
    fprintf(stderr, "psnr: %s is no 8-bit binary PGM or PPM\n", path);
    exit(2);
  }
  *samples = magic[1] == '6' ? 3 : 1;
  *count = (long)w * h * *samples;
  return f;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: psnr A.pnm B.pnm\n");
    return 2;
  }
  int sa, sb;
  long na, nb;
  FILE* a = open_pnm(argv[1], &sa, &na);
  FILE* b = open_pnm(argv[2], &sb, &nb);
  if (na != nb || sa != sb) {
    fprintf(stderr, "psnr: the pictures differ in size\n");
    return 2;
  }
  static unsigned char ba[1 << 16], bb[1 << 16];
  double squared = 0;
  for (long done = 0; done < na;) {
    size_t n = na - done < (long)sizeof ba ? (size_t)(na - done) : sizeof ba;
    if (fread(ba, 1, n, a) != n || fread(bb, 1, n, b) != n) {
      fprintf(stderr, "psnr: a file ends early\n");
      return 2;
    }
    for (size_t i = 0; i < n; ++i) {
      const int d = ba[i] - bb[i];
      squared += d * d;
    }
    done += n;
  }
  const double mse = squared / na;
  printf("%.3f\n", mse == 0 ? 99.0 : 10 * log10(255.0 * 255.0 / mse));
  return 0;
}
