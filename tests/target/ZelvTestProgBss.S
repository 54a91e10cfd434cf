/* Zero-initialised data whose length is neither a multiple of 40 nor of 4.
 * As a common symbol it is laid out after every other part of .bss, so .bss
 * ends inside a word and start-up must clear that partial word whole. */
    .comm   g_ZelvTestProgBss, 59043, 1
