// Statistics engine: frames, parameter ranges and distributions.
namespace ae::eval {}
