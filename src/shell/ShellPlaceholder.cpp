// Filled by the shell library.
