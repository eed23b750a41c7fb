// The top of a design kept in two files: it passes its clock to a counter
// (step_counter.v) and remembers whether the counter ever wrapped.
module tally (
  input  wire       clk,
  input  wire       up,
  output wire [1:0] n,
  output wire       wraps,
  output reg        wrapped
);
  initial wrapped = 1'b0;

  step_counter counter (.clk(clk), .up(up), .n(n));

  assign wraps = n == 2'd3 && up;

  always @(posedge clk)
    if (wraps) wrapped <= 1'b1;
endmodule
