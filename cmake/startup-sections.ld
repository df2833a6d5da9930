/* The code that runs before main's (the loader calls .init first) and the
   stubs every call into a shared library goes through, ahead of the program's
   own code: at the end of it, where the linker puts them, they would make one
   more 64 KiB block resident. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) }
} INSERT BEFORE .text;
