// A light that blinks at a third of the clock's rate while `run` is 1: the
// prescaler (prescaler.v) counts the cycles, the blinker toggles the light
// on each of its ticks. `reset` sets both, synchronously; no register has an
// initial value.
module blinker (
  input  wire clk,
  input  wire reset,
  input  wire run,
  output reg  light
);
  wire tick;

  prescaler divide (.clk(clk), .reset(reset), .run(run), .tick(tick));

  always @(posedge clk)
    if (reset)
      light <= 1'b0;
    else if (tick)
      light <= !light;
endmodule
