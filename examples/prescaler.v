// Counts the cycles in which `run` is 1, modulo 3: `tick` is 1 in the cycle
// that completes a count of three.
module prescaler (
  input  wire       clk,
  input  wire       reset,
  input  wire       run,
  output wire       tick
);
  reg [1:0] n;

  always @(posedge clk)
    if (reset)
      n <= 2'd0;
    else if (run)
      n <= tick ? 2'd0 : n + 2'd1;

  assign tick = run && n == 2'd2;
endmodule
